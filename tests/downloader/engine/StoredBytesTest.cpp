#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CDownloadList.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/QuoteStoring.h"
#include "downloader/quotefiles/CQuoteSeries.h"

#include "DecodedFolder.h"
#include "EngineFakes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Weekdays from a first day, oldest first, each turned into a line by the given form.
template <typename Form>
CStringArrayEx weekdays(QDate day, int count, Form form)
{
    CStringArrayEx lines;
    for (int n = 0; n < count; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        lines.append(form(day, n));
        ++n;
    }
    return lines;
}

QString price(double value)
{
    return QString::number(value, 'f', 3);
}

// One series line of the seven-field layout: date, open, high, low, close, volume, adjusted close.
QString sevenFields(QDate day, double close, double adjusted)
{
    return day.toString(u"yyyy-MM-dd"_qs) + u',' + price(close - 0.25) + u',' + price(close + 0.5) + u','
           + price(close - 0.75) + u',' + price(close) + u',' + QString::number(int(close * 1000)) + u','
           + price(adjusted);
}

CQuoteSeries adjustedSeries(QDate day, int count, double base)
{
    CQuoteSeries series;
    for (int n = 0; n < count; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        QuoteRecord record;
        record.strDate = day.toString(u"yyyyMMdd"_qs);
        record.fClose = float(base + n * 0.125);
        record.fOpen = record.fClose - 0.25f;
        record.fHigh = record.fClose + 0.5f;
        record.fLow = record.fClose - 0.5f;
        record.nVolume = 1000 + n;
        record.fUnadjClose = record.fClose * 2;
        series.m_records.append(record);
        ++n;
    }
    return series;
}

// The folder's files, decoded field by field by the test's own reader of the format, against the
// records kept in the test data (fixed data: no test run writes them); each record that differs
// is named.
void expectFolder(const QString &root, const QString &expectedName)
{
    const DecodedFolder found = DecodeFolder(root);
    QFile file(TestEnvironment::dataFile(u"StoredBytes/"_qs + expectedName + u".txt"_qs));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const DecodedFolder expected = ParseDecodedFolder(QString::fromUtf8(file.readAll()));
    EXPECT_EQ(DescribeDifferences(expected, found), std::string()) << "in " << expectedName.toStdString();
}

class StoredBytesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        run = std::make_unique<CDownloadRun>(view, report, lists);
        run->m_bMetaStockFormat = 1;
        run->m_bAsciiFormat = 1;
        run->m_bAdjust = true;
        list.m_strMetaStockFolder = env.path() + u"/MS"_qs;
        list.m_strTextFolder = env.path() + u"/TXT"_qs;
        list.m_strListFile = u"bytes.tkh"_qs;
        list.m_bDownload = true;
        QDir().mkpath(list.m_strTextFolder);
    }

    // Stores one security's series lines (or adjusted series) as a worker hands them over.
    void store(const QString &symbol, const CStringArrayEx &lines, const QString &source,
               CQuoteSeries *series = nullptr)
    {
        const int entry = list.m_symbols.GetSize();
        list.m_symbols << symbol;
        list.m_storeSymbols << symbol;
        list.m_storeNames << symbol + u" Inc"_qs;
        list.m_results.resize(size_t(entry) + 1);
        list.m_results[size_t(entry)] = std::make_unique<CStringArrayEx>(lines);
        QuoteStoring::StoreSymbolResult(*run, list, entry, series, source);
    }

    TestEnvironment env;
    FakeDownloadView view;
    FakeReport report;
    FakeSymbolLists lists;
    std::unique_ptr<CDownloadRun> run;
    CDownloadList list;
};

// The records a download leaves in a MetaStock folder and its text files, kept in the test data
// (the index records byte for byte): a first
// download, then a second one over it (re-downloaded days, appends, a replaced range, new
// securities), past the 255 securities of MASTER into XMASTER.
TEST_F(StoredBytesTest, TwoDownloadsLeaveTheseBytes)
{
    const QString other = u"other"_qs;
    const QDate start(2009, 1, 5);
    store(u"A"_qs, weekdays(start, 30, [](QDate d, int n) { return sevenFields(d, 20 + n * 0.1, n % 3 ? 0 : 10 + n * 0.05); }),
          other);
    store(u"B"_qs, weekdays(start, 12, [](QDate d, int n) {
              return d.toString(u"d-MMM-yy"_qs) + u',' + price(5 + n) + u',' + price(6 + n) + u',' + price(4 + n)
                     + u',' + price(5.5 + n);
          }),
          other);
    store(u"C"_qs, weekdays(start, 8, [](QDate d, int n) {
              return d.toString(u"yyyyMMdd"_qs) + u"|1,5|1,6|1,4|1,"_qs + QString::number(50 + n) + u"|12345"_qs;
          }),
          other);
    // A close only, a line of three fields, an empty line, one out of order and a day twice.
    store(u"D"_qs,
          CStringArrayEx(QStringList{u"6-Jan-09,7.5"_qs, u"7-Jan-09,1,2"_qs, QString(), u"8-Jan-09,7.75"_qs,
                                     u"5-Jan-09,7.25"_qs, u"8-Jan-09,7.8"_qs, u"9-Jan-09,,8"_qs}),
          other);
    // Separators at the start, doubled, "|" in the seven-field layout, too many fields, a
    // character Latin-1 lacks inside a number.
    store(u"H"_qs,
          CStringArrayEx(QStringList{u",2009-01-05,1,2,0.5,1.5,100,1.5"_qs, u"2009-01-06,1,,2,0.5,1.5,100"_qs,
                                     u"2009-01-07|1|2|0.5|1.5|100|1.25"_qs, u"2009-01-08,1,2,0.5,1.5,100,1.5,9,9"_qs,
                                     u"2009-01-12,1,2,0.5,1.5,100,1.5,7"_qs, u"2009-01-13,1\u20ac5,2,0.5,1.5,1e3,1.5"_qs,
                                     u"2009-01-14,1.5,2.5,0.5,1.5,-7,-1"_qs}),
          other);
    store(u"SIE.DE"_qs,
          CStringArrayEx(QStringList{sevenFields(QDate(1998, 12, 30), 100, 0), sevenFields(QDate(1998, 12, 31), 100, 0),
                                     sevenFields(QDate(1999, 1, 4), 60, 0)}),
          other);
    store(u"^TNX"_qs, weekdays(start, 3, [](QDate d, int n) { return sevenFields(d, 4.5 + n * 0.01, 0); }), other);
    CQuoteSeries adjusted = adjustedSeries(start, 20, 30);
    store(u"F"_qs, {}, QuoteSources::Yahoo, &adjusted);
    for (int i = 0; i < 255; ++i)
        store(u"X"_qs + QString::number(i), weekdays(start, 2, [i](QDate d, int) { return sevenFields(d, 1 + i, 0); }),
              other);
    run->m_msStore.Writer().CloseDirectory();
    expectFolder(list.m_strMetaStockFolder, u"first-metastock"_qs);
    expectFolder(list.m_strTextFolder, u"first-text"_qs);

    store(u"A"_qs, weekdays(start.addDays(28), 20, [](QDate d, int n) { return sevenFields(d, 30 + n * 0.2, 0); }),
          other);
    store(u"B"_qs, weekdays(start.addDays(21), 5, [](QDate d, int n) {
              return d.toString(u"d-MMM-yy"_qs) + u',' + price(50 + n) + u',' + price(60 + n) + u',' + price(40 + n)
                     + u',' + price(55 + n);
          }),
          other);
    CQuoteSeries again = adjustedSeries(start.addDays(14), 10, 40);
    store(u"F"_qs, {}, QuoteSources::Yahoo, &again);
    CQuoteSeries later = adjustedSeries(start.addDays(35), 5, 50);
    store(u"F"_qs, {}, QuoteSources::Yahoo, &later);
    store(u"G"_qs, weekdays(start, 4, [](QDate d, int n) { return sevenFields(d, 9 + n, 0); }), other);
    store(u"X254"_qs, weekdays(start.addDays(7), 3, [](QDate d, int n) { return sevenFields(d, 7 + n, 0); }), other);
    run->m_msStore.Writer().CloseDirectory();
    expectFolder(list.m_strMetaStockFolder, u"second-metastock"_qs);
    expectFolder(list.m_strTextFolder, u"second-text"_qs);
}

} // namespace
