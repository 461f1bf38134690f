#include "downloader/app/ui/CDlgApplyChanges.h"
#include "downloader/app/ui/CDlgDownloadOptions.h"
#include "downloader/app/ui/CDlgOptions.h"
#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/app/ui/CRecordList.h"
#include "downloader/app/ui/CRecordListPrint.h"
#include "downloader/engine/EngineTexts.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ui/CDlgDownloading.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/ui/CDlgEnterValue.h"
#include "downloader/quotefiles/ui/CDlgFindRecord.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/FileWrites.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/WhenModal.h"
#include "tests/support/UserInput.h"

#include <QAction>
#include <QDate>
#include <QTimer>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>

#include <thread>
#include <unistd.h>

namespace {

class CRecordListTest : public PortfolioFixture
{
protected:
    // Answers the next modal dialog by typing into its first line edit and pressing OK.
    static void typeIntoNextDialog(const QString &text)
    {
        whenModal([text](QWidget *modal) {
            modal->findChild<QLineEdit *>()->setText(text);
            static_cast<QDialog *>(modal)->accept();
        });
    }
    static void clickCell(CRecordList *list, int row, int column)
    {
        QTreeWidgetItem *item = list->topLevelItem(row);
        list->scrollToItem(item);
        const QRect rect = list->visualItemRect(item);
        const int x = list->header()->sectionViewportPosition(column) + list->columnWidth(column) / 2;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
    }
    static QStringList column(const CRecordList *list, int column)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(column);
        return texts;
    }
    // Records are kept in comma-separated text files "<SYMBOL>_D.txt" of the folder "text".
    void useCommaTextFiles()
    {
        CTextFormat format;
        format.SetDefaults();
        format.m_iDelimeter = 2;
        format.m_strFileName = u"<SYMBOL>_D.txt"_qs;
        format.DeriveSeparator();
        ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, file(u"format.cfg"_qs));
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
        QDir().mkpath(file(u"text"_qs));
    }
    static QString day(int yyyymmdd) { return EngineTexts::FormatDateLocale(yyyymmdd); }
    // A click on the tree's node, as the user selects a security.
    static void userSelect(CDlgPortfolio &window, QTreeWidgetItem *item)
    {
        window.Tree()->scrollToItem(item);
        QTest::mouseClick(window.Tree()->viewport(), Qt::LeftButton, {}, window.Tree()->visualItemRect(item).center());
    }
    // Options > Download Options: the file format the user ticks, then OK.
    void userChooseFormat(CDlgPortfolio &window, bool metaStock)
    {
        bool shown = false;
        whenModalOf<CDlgOptions>([metaStock, &shown](CDlgOptions *options) {
            shown = true;
            userCheck(options->DownloadPage()->m_metaStock, metaStock);
            userCheck(options->DownloadPage()->m_ascii, !metaStock);
            ASSERT_TRUE(userClick(options, u"OK"_qs));
        });
        ASSERT_TRUE(userChoose(window, CDlgPortfolio::IdOptions));
        ASSERT_TRUE(shown);
        ASSERT_EQ(TickhaulProfile::GetProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 1), metaStock ? 1 : 0);
    }
    static QByteArray contents(const QString &path)
    {
        QFile text(path);
        return text.open(QIODevice::ReadOnly) ? text.readAll() : QByteArray();
    }
    // A click on a column heading, as the user sorts.
    static void clickHeading(CRecordList *list, int column)
    {
        QHeaderView *header = list->header();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    // Messages are recorded; the ones starting with a text in yes are answered Yes, the rest No.
    void answerYesTo(const QStringList &yes)
    {
        UiPrompts::SetMessageHandler([this, yes](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
            messages << text;
            for (const QString &start : yes) {
                if (text.startsWith(start))
                    return QMessageBox::Yes;
            }
            return QMessageBox::No;
        });
    }
    // The second security of the Dow list, IBM, with the records given; its tree node.
    struct Bar
    {
        int date;
        float open, high, low, close, volume, openInterest;
    };
    QTreeWidgetItem *showIbm(CDlgPortfolio &window, const QList<Bar> &records)
    {
        CMetaStockWriter writer;
        EXPECT_GE(writer.OpenDirectory(file(u"ms/USA"_qs)), 0);
        EXPECT_GE(writer.CreateSecurity(u"IBM"_qs, u"Intl Business Machines"_qs, 1), 0);
        for (const Bar &r : records)
            EXPECT_GE(writer.AppendRecord(r.date, 0, r.open, r.high, r.low, r.close, r.volume, r.openInterest), 0);
        writer.CloseDirectory();
        QTreeWidgetItem *ibm = window.Tree()->topLevelItem(0)->child(0)->child(1);
        window.Tree()->setCurrentItem(ibm);
        return ibm;
    }
    MetaStockColumns stored(const QString &symbol) const
    {
        CMetaStockReader reader;
        EXPECT_GE(reader.OpenDirectory(file(u"ms/USA"_qs)), 0);
        EXPECT_GE(reader.FindSecurity(symbol), 0);
        EXPECT_GE(reader.ReadAllRecords(1.0f), 0);
        return reader.GetArrays();
    }

    const QString SortedQuestion = u"You have sorted the price records. They are stored in date order; the list keeps the "
                                   "order you chose. Do you want to store your changes?"_qs;
};

TEST_F(CRecordListTest, MetaStockRecordsEditStoreAndReread)
{
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    QTreeWidgetItem *dow = window->Tree()->topLevelItem(0)->child(0);
    window->Tree()->setCurrentItem(dow->child(0));
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(column(list, CRecordList::Date), (QStringList{day(20240102), day(20240103), day(20240104)}));
    EXPECT_EQ(column(list, CRecordList::Close), (QStringList{u"10.5"_qs, u"11.25"_qs, u"12"_qs}));
    EXPECT_EQ(list->topLevelItem(1)->background(0).color(), QColor(246, 246, 246));

    // A click on a cell edits it in place; the row number column is not editable. A Close above
    // the High widens the High when the user agrees.
    answerYesTo({u"The prices of the record of "_qs});
    typeIntoNextDialog(u"20"_qs);
    clickCell(list, 0, CRecordList::Close);
    EXPECT_EQ(list->topLevelItem(0)->text(CRecordList::Close), u"20"_qs);
    EXPECT_TRUE(window->Action(CDlgPortfolio::IdSave)->isEnabled());

    // Delete the middle row from the Edit menu, then store from the File menu.
    list->setCurrentItem(list->topLevelItem(1));
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdDeleteRow));
    EXPECT_EQ(column(list, CRecordList::Number), (QStringList{u"1"_qs, u"2"_qs}));
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    EXPECT_FALSE(list->m_bRecordsChanged);
    EXPECT_TRUE(QDir(file(u"ms/USA"_qs)).entryList({u"*_"_qs}).isEmpty());

    window->Tree()->setCurrentItem(dow);
    window->Tree()->setCurrentItem(dow->child(0));
    EXPECT_EQ(column(list, CRecordList::Date), (QStringList{day(20240102), day(20240104)}));
    EXPECT_EQ(column(list, CRecordList::Close), (QStringList{u"20"_qs, u"12"_qs}));

    // A header sort refused at the store leaves the file as it was and the grid sorted.
    userClickHeader(list->header(), CRecordList::Close);
    EXPECT_EQ(column(list, CRecordList::Close), (QStringList{u"12"_qs, u"20"_qs}));
    userClickHeader(list->header(), CRecordList::Close);
    EXPECT_EQ(column(list, CRecordList::Close), (QStringList{u"20"_qs, u"12"_qs}));
    userClickHeader(list->header(), CRecordList::Close);
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0), SortedQuestion);
    EXPECT_TRUE(messages.at(1).startsWith(u"Nothing was stored."_qs));
    EXPECT_TRUE(list->m_bRecordsSorted);
    CMetaStockReader reader;
    ASSERT_GE(reader.OpenDirectory(file(u"ms/USA"_qs)), 0);
    ASSERT_GE(reader.FindSecurity(u"MSFT"_qs), 0);
    ASSERT_GE(reader.ReadAllRecords(1.0f), 0);
    EXPECT_EQ(reader.GetArrays().dates, (QList<int32_t>{20240102, 20240104}));
}

TEST_F(CRecordListTest, StoringAnEditKeepsEveryOtherValueExactlyAndTheDigitsTyped)
{
    // Prices of seven significant digits and more, volumes past single precision's integers,
    // a fractional volume and an open interest.
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    const QList<Bar> records = {
        {20240102, 1234.567f, 1240.125f, 1229.875f, 1238.743f, 9876543.0f, 0},
        {20240103, 98765.43f, 98800.21f, 98700.59f, 98777.77f, 1234.5f, 17.25f},
        {20240104, 0.1234567f, 0.1299999f, 0.1200001f, 0.1250003f, 12345678.0f, 0},
    };
    showIbm(*window, records);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(column(list, CRecordList::Volume), (QStringList{u"9876543"_qs, u"1235"_qs, u"12345678"_qs}));

    typeIntoNextDialog(u"98812.3456"_qs);
    clickCell(list, 1, CRecordList::High);
    ASSERT_EQ(list->topLevelItem(1)->text(CRecordList::High), u"98812.3456"_qs);
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_FALSE(list->m_bRecordsChanged);

    const MetaStockColumns c = stored(u"IBM"_qs);
    ASSERT_EQ(c.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.dates[i], records[i].date);
        EXPECT_EQ(c.open[i], records[i].open);
        EXPECT_EQ(c.high[i], i == 1 ? 98812.3456f : records[i].high);
        EXPECT_EQ(c.low[i], records[i].low);
        EXPECT_EQ(c.close[i], records[i].close);
        EXPECT_EQ(c.volume[i], records[i].volume);
        EXPECT_EQ(c.openInterest[i], records[i].openInterest);
    }
}

TEST_F(CRecordListTest, ASortedListIsStoredInDateOrderAndNoSaysNothingWasStored)
{
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    clickHeading(list, CRecordList::Close);
    clickHeading(list, CRecordList::Close);
    ASSERT_EQ(column(list, CRecordList::Close), (QStringList{u"12"_qs, u"11.25"_qs, u"10.5"_qs}));
    typeIntoNextDialog(u"11.5"_qs);
    clickCell(list, 1, CRecordList::Close);

    // No: nothing is stored, and the user is told so.
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0), SortedQuestion);
    EXPECT_TRUE(messages.at(1).startsWith(u"Nothing was stored."_qs));
    EXPECT_EQ(stored(u"MSFT"_qs).close, (QList<float>{10.5f, 11.25f, 12.0f}));

    // Yes: the file holds the records in date order; the list keeps the order chosen.
    answerYesTo({SortedQuestion});
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    const MetaStockColumns c = stored(u"MSFT"_qs);
    EXPECT_EQ(c.dates, (QList<int32_t>{20240102, 20240103, 20240104}));
    EXPECT_EQ(c.close, (QList<float>{10.5f, 11.5f, 12.0f}));
    EXPECT_EQ(column(list, CRecordList::Close), (QStringList{u"12"_qs, u"11.5"_qs, u"10.5"_qs}));
    EXPECT_FALSE(list->m_bRecordsChanged);
}

TEST_F(CRecordListTest, ColumnsFitTheirContentsAndContradictingPricesAreRefusedOrWidened)
{
    // The width the issue saw: an Open Interest column of 230 pixels beside a narrow volume.
    TickhaulProfile::WriteProfileInt(u"Settings"_qs, u"Column8"_qs, 230);
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    showIbm(*window, {{20240102, 100.25f, 101.5f, 99.75f, 100.5f, 468012345.0f, 0}});
    ASSERT_EQ(list->topLevelItemCount(), 1);
    for (int c = 0; c < CRecordList::ColumnCount; ++c) {
        const int needed = list->sizeHintForIndex(list->model()->index(0, c)).width();
        EXPECT_GE(list->columnWidth(c), needed) << c;
        const int heading = list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(c));
        EXPECT_GE(list->columnWidth(c), heading) << c;
    }
    EXPECT_LT(list->columnWidth(CRecordList::OpenInterest), 230);

    // A Close above the High is refused on No...
    messages.clear();
    typeIntoNextDialog(u"102.75"_qs);
    clickCell(list, 0, CRecordList::Close);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"The prices of the record of "_qs));
    EXPECT_EQ(list->topLevelItem(0)->text(CRecordList::Close), u"100.5"_qs);
    EXPECT_FALSE(list->m_bRecordsChanged);
    // ...and widens the High on Yes, as a download stores such a bar.
    answerYesTo({u"The prices of the record of "_qs});
    typeIntoNextDialog(u"102.75"_qs);
    clickCell(list, 0, CRecordList::Close);
    EXPECT_EQ(list->topLevelItem(0)->text(CRecordList::Close), u"102.75"_qs);
    EXPECT_EQ(list->topLevelItem(0)->text(CRecordList::High), u"102.75"_qs);
    EXPECT_EQ(list->topLevelItem(0)->text(CRecordList::Low), u"99.75"_qs);
    EXPECT_TRUE(list->m_bRecordsChanged);
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    const MetaStockColumns c = stored(u"IBM"_qs);
    EXPECT_EQ(c.high, QList<float>{102.75f});
    EXPECT_EQ(c.low, QList<float>{99.75f});
}

// The first price typed into a new row of a security without records gets the question every row
// gets: a High and Low of 0 under it are widened to it, or the cell keeps its 0. The row stored so,
// without an Open (0), then takes a price inside its High and Low without a question.
TEST_F(CRecordListTest, ANewRowsFirstPriceIsCheckedAsEveryRowIs)
{
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    QTreeWidgetItem *ibm = window->Tree()->topLevelItem(0)->child(0)->child(1);
    window->Tree()->setCurrentItem(ibm);
    ASSERT_EQ(list->topLevelItemCount(), 0);
    ASSERT_TRUE(userChooseMenu(window->findChild<QMenuBar *>(), {u"&Edit"_qs, u"I&nsert Row"_qs}));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const auto prices = [list] {
        QStringList shown;
        for (const int c : {CRecordList::Open, CRecordList::High, CRecordList::Low, CRecordList::Close})
            shown << list->topLevelItem(0)->text(c);
        return shown;
    };
    const QString question = u"The prices of the record of "_qs;
    const struct { const char *name; int column; QString typed; bool yes; int asked; QStringList shown; } steps[] = {
        {"Close of a new row, No", CRecordList::Close, u"10"_qs, false, 1, {u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs}},
        {"Close of a new row, Yes", CRecordList::Close, u"10"_qs, true, 1, {u"0"_qs, u"10"_qs, u"10"_qs, u"10"_qs}},
        {"Low inside a row without Open", CRecordList::Low, u"9.5"_qs, false, 0, {u"0"_qs, u"10"_qs, u"9.5"_qs, u"10"_qs}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        messages.clear();
        if (step.yes)
            answerYesTo({question});
        typeIntoNextDialog(step.typed);
        clickCell(list, 0, step.column);
        EXPECT_EQ(messages.size(), step.asked);
        if (!messages.isEmpty()) {
            EXPECT_TRUE(messages.first().startsWith(question)) << messages.first().toStdString();
        }
        EXPECT_EQ(prices(), step.shown);
    }
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    const MetaStockColumns c = stored(u"IBM"_qs);
    EXPECT_EQ(c.high, QList<float>{10.0f});
    EXPECT_EQ(c.low, QList<float>{9.5f});
    EXPECT_EQ(c.close, QList<float>{10.0f});
}

TEST_F(CRecordListTest, CtrlASelectsEveryRowAndPrintoutsNameTheSecurity)
{
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    EXPECT_NE(window->Action(CDlgPortfolio::IdSaveAs)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems().size(), 3);

    CRecordListPrint::SetPrinterChooser([this](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file(u"records.pdf"_qs));
        return true;
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdPrint));
    CRecordListPrint::SetPrinterChooser(nullptr);
    QFile pdf(file(u"records.pdf"_qs));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The document carries the node's name and symbol (a PDF's title is UTF-16).
    QByteArray symbol;
    for (const char c : QByteArray("MSFT"))
        symbol.append('\0').append(c);
    EXPECT_TRUE(pdf.readAll().contains(symbol));
}

TEST_F(CRecordListTest, TextStoreKeepsTheDigitsOfEveryRowAndReplacesTheFileOnlyWhenWritten)
{
    useCommaTextFiles();
    QFile daily(file(u"text/AAPL_D.TXT"_qs));
    ASSERT_TRUE(daily.open(QIODevice::WriteOnly));
    daily.write("20240105,1234.5678,1240.125,1229.875,1238.7431,9876543\r\n"
                "20240108,1238.00,1250.00,1230.00,1245.00,2000\r\n");
    daily.close();

    auto window = openWindow();
    CRecordList *list = window->RecordList();
    QTreeWidgetItem *apple = window->Tree()->topLevelItem(0)->child(1)->child(0)->child(0);
    window->Tree()->setCurrentItem(apple);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    typeIntoNextDialog(u"1246.125"_qs);
    clickCell(list, 1, CRecordList::Close);
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_TRUE(daily.open(QIODevice::ReadOnly));
    const QByteArray text = daily.readAll();
    daily.close();
    EXPECT_TRUE(text.contains("20240105,1234.5678,1240.125,1229.875,1238.7431,9876543\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("20240108,1238,1250,1230,1246.125,2000\r\n")) << text.toStdString();

    // The new file is written beside the old one: when it cannot be (the disk is full), the old
    // one stays as it was. A file of the new file's former name there is no other's to take.
    QFile others(file(u"text/AAPL_D.TXT_new"_qs));
    ASSERT_TRUE(others.open(QIODevice::WriteOnly));
    others.write("another writer's\r\n");
    others.close();
    ASSERT_TRUE(daily.open(QIODevice::ReadOnly));
    const QByteArray before = daily.readAll();
    daily.close();
    typeIntoNextDialog(u"1247"_qs);
    clickCell(list, 1, CRecordList::Close);
    messages.clear();
    FileWrites::LimitForTesting(0);
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    FileWrites::LimitForTesting(-1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"Failed to store the price records in the file"_qs));
    ASSERT_TRUE(daily.open(QIODevice::ReadOnly));
    EXPECT_EQ(daily.readAll(), before);
    daily.close();

    // A run storing the file (its lock held past the wait) keeps the store out: the message says
    // which program holds it, and the file stays as it was.
    {
        MetaStockFile run;
        ASSERT_EQ(run.Open(daily.fileName(), MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive), 0);
        const LockWaitFor brief(std::chrono::milliseconds(200));
        messages.clear();
        ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"AAPL_D.TXT in the folder %1 is in use by process %2"_qs
                                              .arg(QDir::toNativeSeparators(file(u"text"_qs)))
                                              .arg(::getpid())))
        << messages.first().toStdString();
    ASSERT_TRUE(daily.open(QIODevice::ReadOnly));
    EXPECT_EQ(daily.readAll(), before);
    daily.close();

    // Once it is free the same edits are stored, and the other file of that name is still there.
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_TRUE(daily.open(QIODevice::ReadOnly));
    const QByteArray stored = daily.readAll();
    EXPECT_TRUE(stored.contains("20240108,1238.00,1250.00,1230.00,1247.00,2000\r\n")) << stored.toStdString();
    daily.close();
    ASSERT_TRUE(others.open(QIODevice::ReadOnly));
    EXPECT_EQ(others.readAll(), QByteArray("another writer's\r\n"));
    EXPECT_EQ(QDir(file(u"text"_qs)).entryList(QDir::Files), (QStringList{u"AAPL_D.TXT"_qs, u"AAPL_D.TXT_new"_qs}));
}

TEST_F(CRecordListTest, InsertedRowWithBadDateCancelsTheStore)
{
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    // Insert Row puts the new row below the marked one (without a mark it is not offered).
    list->setCurrentItem(list->topLevelItem(0));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->Action(CDlgPortfolio::IdInsertRow)->isEnabled());
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdInsertRow));
    EXPECT_EQ(list->topLevelItem(1)->text(CRecordList::Time), u"00:00:00"_qs);
    EXPECT_TRUE(list->topLevelItem(1)->text(CRecordList::OpenInterest).isEmpty());
    list->topLevelItem(1)->setText(CRecordList::Date, u"no date"_qs);
    const QString dataFile = file(u"ms/USA/"_qs) + QDir(file(u"ms/USA"_qs)).entryList({u"f1.dat"_qs}).value(0);
    const QByteArray before = [&] { QFile f(dataFile); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"Failed to store the price record number 2!"_qs)) << messages.first().toStdString();
    QFile after(dataFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_TRUE(QDir(file(u"ms/USA"_qs)).entryList({u"*_"_qs}).isEmpty());
}

// A store given up part way leaves the data file and its index dates as they were before it.
TEST_F(CRecordListTest, AStoreGivenUpPartWayLeavesTheIndexDatesOfTheRestoredFile)
{
    const auto indexDates = [this] {
        CMetaStockReader reader;
        EXPECT_GE(reader.OpenDirectory(file(u"ms/USA"_qs)), 0);
        EXPECT_GE(reader.FindSecurity(u"MSFT"_qs), 0);
        return std::pair{reader.GetFirstDateText(), reader.GetLastDateText()};
    };
    const auto before = indexDates();
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    // The last day gets a year the format cannot hold: the first two records are stored, then
    // the third fails and No gives the store up.
    typeIntoNextDialog(day(22000104));
    clickCell(list, 2, CRecordList::Date);
    ASSERT_TRUE(list->m_bRecordsChanged);
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"Failed to store the price record number 3!"_qs)) << messages.first().toStdString();
    EXPECT_EQ(stored(u"MSFT"_qs).dates, (QList<int32_t>{20240102, 20240103, 20240104}));
    EXPECT_EQ(indexDates(), before);
}

// What a reader of the folder meets of MSFT while another thread stores: its closes, or the
// failure that kept it from reading.
QString readMsft(const QString &folder)
{
    CMetaStockReader reader;
    int32_t code = reader.OpenDirectory(folder);
    if (code >= 0)
        code = reader.FindSecurity(u"MSFT"_qs);
    if (code >= 0)
        code = reader.ReadAllRecords(1.0f);
    if (code < 0)
        return u"failed %1"_qs.arg(code);
    QStringList closes;
    for (const float close : reader.GetArrays().close)
        closes << QString::number(close);
    return closes.join(u' ');
}

// A store replaces the records in one change: a reader meanwhile is kept out (or waits) and then
// reads the stored rows whole, never the file missing, emptied or half written.
TEST_F(CRecordListTest, AReaderMeetsTheRecordsBeforeOrAfterAStoreNeverBetween)
{
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    list->setCurrentItem(list->topLevelItem(1));
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdDeleteRow));
    ASSERT_TRUE(list->m_bRecordsChanged);
    const QString folder = file(u"ms/USA"_qs);
    ASSERT_EQ(readMsft(folder), u"10.5 11.25 12"_qs);

    // The store is held once its new records are written beside the file, before they replace it.
    WriterPause pause(MetaStockFile::Step::CopyWritten, u"F1.DAT"_qs);
    QString during, waited;
    std::thread reader([&] {
        if (!pause.Reached())
            return;
        {
            const LockWaitFor brief(std::chrono::milliseconds(200));
            during = readMsft(folder);
        }
        pause.ReleaseWhenWaitedFor();
        waited = readMsft(folder);
    });
    EXPECT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    pause.Release();
    reader.join();
    EXPECT_TRUE(pause.WaitedFor());
    EXPECT_EQ(during, u"failed %1"_qs.arg(MsError::LockViolation));
    EXPECT_EQ(waited, u"10.5 12"_qs);
    EXPECT_FALSE(list->m_bRecordsChanged);
    EXPECT_EQ(readMsft(folder), u"10.5 12"_qs);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).filter(QRegularExpression(u"[_~]$"_qs)).isEmpty());
}

// A store waits for another writer of the security; one kept out past the wait stores nothing,
// says which folder and process held it, and keeps the edits for another try.
TEST_F(CRecordListTest, AStoreAnotherWriterKeepsOutStoresNothingAndKeepsTheEdits)
{
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    list->setCurrentItem(list->topLevelItem(1));
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdDeleteRow));
    const QString folder = file(u"ms/USA"_qs);

    HeldMsftDownload download(folder);
    ASSERT_TRUE(download.Reached());
    {
        const LockWaitFor brief(std::chrono::milliseconds(200));
        messages.clear();
        ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    }
    EXPECT_EQ(download.Release(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QDir::toNativeSeparators(folder))) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(u"process %1"_qs.arg(::getpid()))) << messages.first().toStdString();
    EXPECT_TRUE(list->m_bRecordsChanged);
    EXPECT_EQ(readMsft(folder), u"10.5 11.25 12 13"_qs);

    // Once the other writer is done the same edits are stored.
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    EXPECT_EQ(messages, QStringList());
    EXPECT_FALSE(list->m_bRecordsChanged);
    EXPECT_EQ(readMsft(folder), u"10.5 12"_qs);
}

// Sort Records and Remove Duplicate Records store the edits first; when the user keeps them out
// of the file they stay in the list, as the message says, and nothing is read back over them.
TEST_F(CRecordListTest, SortingTheFileKeepsEditsTheUserDidNotStore)
{
    for (const int command : {int(CDlgPortfolio::IdSortRecords), int(CDlgPortfolio::IdRemoveDuplicateRecords)}) {
        SCOPED_TRACE(command);
        auto window = openWindow();
        CRecordList *list = window->RecordList();
        window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
        clickHeading(list, CRecordList::Close);
        clickHeading(list, CRecordList::Close);
        typeIntoNextDialog(u"11.5"_qs);
        clickCell(list, 1, CRecordList::Close);
        ASSERT_EQ(column(list, CRecordList::Close), (QStringList{u"12"_qs, u"11.5"_qs, u"10.5"_qs}));
        messages.clear();
        ASSERT_TRUE(window->Action(command)->isEnabled());
        ASSERT_TRUE(userChoose(*window, command));
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages.at(0), SortedQuestion);
        EXPECT_TRUE(messages.at(1).startsWith(u"Nothing was stored. Your changes are kept in the list"_qs));
        EXPECT_EQ(column(list, CRecordList::Close), (QStringList{u"12"_qs, u"11.5"_qs, u"10.5"_qs}));
        EXPECT_TRUE(list->m_bRecordsChanged);
        EXPECT_EQ(stored(u"MSFT"_qs).close, (QList<float>{10.5f, 11.25f, 12.0f}));
    }
}

// Both downloads into the shown security (the selected list's update and the history reloaded
// after the split scan) ask about edited records before they start; No keeps the edits in the
// list and downloads nothing, so a later store cannot write the old grid over new days.
TEST_F(CRecordListTest, DownloadsAskAboutEditedRecordsBeforeTheyStart)
{
    // On a Wednesday the scan asks about Tuesday, for which the server names a split of MSFT.
    const FixedClock clock(QDateTime(QDate(2024, 3, 13), QTime(10, 0)));
    const QByteArray events = "20240312|x|MSFT|2:1\n";
    LoopbackServer server([events](const QString &path) -> QByteArray {
        if (path == u"/getdivandsplits.php?0")
            return events;
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    });
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, server.base());
    // No scan of its own at start-up: the menu's scan is the one answered here.
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoSplit"_qs, 0);
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    // The list first, which offers F6, then its security, whose records are edited.
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0));
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    typeIntoNextDialog(u"11"_qs);
    clickCell(list, 0, CRecordList::Close);
    ASSERT_TRUE(list->m_bRecordsChanged);

    // Any download window that comes up is noted and closed.
    int downloads = 0;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&downloads] {
        auto *downloading = qobject_cast<CDlgDownloading *>(QApplication::activeModalWidget());
        if (!downloading || !downloading->isVisible())
            return;
        ++downloads;
        downloading->Run().m_bCancel = true;
        downloading->done(QDialog::Rejected);
    });
    watcher.start();
    for (const int command : {int(CDlgPortfolio::IdUpdateViewSelected), int(CDlgPortfolio::IdSearchSplits)}) {
        SCOPED_TRACE(command);
        int offers = 0;
        if (command == CDlgPortfolio::IdSearchSplits) {
            whenModalOf<CDlgApplyChanges>([&offers](CDlgApplyChanges *question) {
                ++offers;
                question->accept();
            });
        }
        messages.clear();
        ASSERT_TRUE(window->Action(command)->isEnabled());
        ASSERT_TRUE(userChoose(*window, command));
        EXPECT_EQ(offers, command == CDlgPortfolio::IdSearchSplits ? 1 : 0);
        EXPECT_EQ(messages, (QStringList{u"You have changed some price records. Do you want to save the changes you made?"_qs,
                                         u"You have to save the changes before you can download new quotes!"_qs}));
        EXPECT_EQ(downloads, 0);
        EXPECT_TRUE(list->m_bRecordsChanged);
        EXPECT_EQ(list->topLevelItem(0)->text(CRecordList::Close), u"11"_qs);
    }
    EXPECT_EQ(stored(u"MSFT"_qs).close, (QList<float>{10.5f, 11.25f, 12.0f}));
}

// Rows typed into a security the folder does not hold yet go into that security, created under
// the symbol in its last brackets, and never over the records of the security shown before.
TEST_F(CRecordListTest, RowsTypedForASecurityWithoutRecordsCreateItAndLeaveTheOneShownBefore)
{
    writeList(u"Dow.tkh"_qs, {u"Microsoft"_qs, u"Intl Business Machines"_qs, u"Berkshire (Class B)"_qs},
              {u"MSFT"_qs, u"IBM"_qs, u"BRK-B"_qs});
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    QMenuBar *menus = window->findChild<QMenuBar *>();
    QTreeWidgetItem *dow = window->Tree()->topLevelItem(0)->child(0);
    const struct { int row; const char *symbol, *name; } cases[] = {{1, "IBM", "Intl Business Machines"},
                                                                  {2, "BRK-B", "Berkshire (Class B)"}};
    for (const auto &security : cases) {
        SCOPED_TRACE(security.symbol);
        userSelect(*window, dow->child(0));
        ASSERT_EQ(list->topLevelItemCount(), 3);
        userSelect(*window, dow->child(security.row));
        ASSERT_EQ(window->Tree()->currentItem(), dow->child(security.row));
        ASSERT_EQ(list->topLevelItemCount(), 0);
        ASSERT_TRUE(userChooseMenu(menus, {u"&Edit"_qs, u"I&nsert Row"_qs}));
        ASSERT_EQ(list->topLevelItemCount(), 1);
        messages.clear();
        ASSERT_TRUE(userChooseMenu(menus, {u"&File"_qs, u"&Save"_qs}));
        EXPECT_EQ(messages, QStringList());
        EXPECT_FALSE(list->m_bRecordsChanged);

        EXPECT_EQ(stored(u"MSFT"_qs).close, (QList<float>{10.5f, 11.25f, 12.0f}));
        CMetaStockReader reader;
        ASSERT_GE(reader.OpenDirectory(file(u"ms/USA"_qs)), 0);
        ASSERT_GE(reader.FindSecurity(QString::fromLatin1(security.symbol)), 0);
        EXPECT_EQ(reader.GetSecurityName(), QString::fromLatin1(security.name));
        ASSERT_GE(reader.ReadAllRecords(1.0f), 0);
        EXPECT_EQ(reader.GetArrays().dates.size(), 1);
    }
}

// A security whose text file is there but cannot be read shows an empty grid: the rows of the one
// shown before are gone, and no edit, inserted row or Save can write into its file.
TEST_F(CRecordListTest, ATextFileThatCannotBeReadShowsNothingAndStoresNothing)
{
    BusyGuard::install();
    useCommaTextFiles();
    const QByteArray msft = "20240105,10.00,11.00,9.00,10.50,1000\r\n20240108,10.50,12.00,10.00,11.50,2000\r\n";
    QFile daily(file(u"text/MSFT_D.TXT"_qs));
    ASSERT_TRUE(daily.open(QIODevice::WriteOnly));
    daily.write(msft);
    daily.close();
    const QString ibmPath = file(u"text/IBM_D.TXT"_qs);
    const QByteArray ibm = "20231229,9.00,9.50,8.50,9.25,500\r\n";
    const QString freshPath = ibmPath + u"_new"_qs;

    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder of the file's name" : "a file it may not read");
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(ibmPath));
        } else {
            QFile ibmFile(ibmPath);
            ASSERT_TRUE(ibmFile.open(QIODevice::WriteOnly));
            ibmFile.write(ibm);
            ibmFile.close();
            ASSERT_TRUE(ibmFile.setPermissions(QFileDevice::WriteOwner));
            // Permissions do not bind root: there the folder above stands for this case.
            if (ibmFile.open(QIODevice::ReadOnly))
                continue;
        }
        auto window = openWindow();
        CRecordList *list = window->RecordList();
        QTreeWidgetItem *dow = window->Tree()->topLevelItem(0)->child(0);
        userSelect(*window, dow->child(0));
        ASSERT_EQ(list->topLevelItemCount(), 2);

        messages.clear();
        userSelect(*window, dow->child(1));
        ASSERT_EQ(window->Tree()->currentItem(), dow->child(1));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().startsWith(u"Failed to open the file \""_qs) && messages.first().endsWith(u"IBM_D.TXT\""_qs))
            << messages.first().toStdString();
        EXPECT_EQ(list->topLevelItemCount(), 0);
        EXPECT_FALSE(list->m_bRecordsChanged);

        // What the user can still try: a value typed where the first row was, a new row, Save.
        QTimer typing;
        typing.setInterval(0);
        QObject::connect(&typing, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                dialog->findChild<QLineEdit *>()->setText(u"99"_qs);
                dialog->accept();
            }
        });
        typing.start();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(list->header()->sectionViewportPosition(CRecordList::Close) + 5, 5));
        QCoreApplication::processEvents();
        typing.stop();
        EXPECT_FALSE(userChooseMenu(window->findChild<QMenuBar *>(), {u"&Edit"_qs, u"I&nsert Row"_qs}));
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFile::exists(freshPath));
        EXPECT_EQ(contents(file(u"text/MSFT_D.TXT"_qs)), msft);
        window.reset();
        if (folder) {
            EXPECT_TRUE(QFileInfo(ibmPath).isDir());
            ASSERT_TRUE(QDir().rmdir(ibmPath));
        } else {
            ASSERT_TRUE(QFile::setPermissions(ibmPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            EXPECT_EQ(contents(ibmPath), ibm);
        }
    }
}

// A security listed but not downloaded yet has no text file under any name: the empty grid takes
// the rows the user inserts and types, and Save creates the daily file where the view looked,
// in an ASCII folder no download has made yet too; a Save that fails makes none.
TEST_F(CRecordListTest, TheFirstRowsOfASecurityWithoutATextFileAreTypedAndStored)
{
    BusyGuard::install();
    useCommaTextFiles();
    const auto typeIntoCell = [](CRecordList *list, int row, int column, const QString &text) {
        whenModalOf<CDlgEnterValue>([text](CDlgEnterValue *dialog) {
            QTest::keyClicks(dialog->valueEdit(), text);
            QTest::keyClick(dialog->valueEdit(), Qt::Key_Return);
        });
        clickCell(list, row, column);
    };
    struct Row
    {
        QString date, open, high, low, close, volume;
    };
    const Row typed[] = {{u"20240105"_qs, u"10"_qs, u"11"_qs, u"9"_qs, u"10.5"_qs, u"1000"_qs},
                         {QString(), u"10.5"_qs, u"12"_qs, u"10"_qs, u"11.5"_qs, u"2000"_qs}};
    // The second row keeps the date Insert Row gives it: today, in the form the file writes.
    const QString today = TextHelpers::TodayText();
    for (const bool folderMade : {true, false}) {
        SCOPED_TRACE(folderMade ? "the ASCII folder is there" : "no ASCII folder yet");
        QDir(file(u"text"_qs)).removeRecursively();
        if (folderMade) {
            ASSERT_TRUE(QDir().mkpath(file(u"text"_qs)));
        }
        // The price question a first typed price brings (its High and Low are still 0) is agreed to.
        answerYesTo({u"The prices of the record of "_qs});
        auto window = openWindow();
        CRecordList *list = window->RecordList();
        QMenuBar *menus = window->findChild<QMenuBar *>();
        QTreeWidgetItem *dow = window->Tree()->topLevelItem(0)->child(0);
        messages.clear();
        userSelect(*window, dow->child(1));
        ASSERT_EQ(window->Tree()->currentItem(), dow->child(1));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().endsWith(u"IBM_D.TXT\""_qs)) << messages.first().toStdString();
        ASSERT_EQ(list->topLevelItemCount(), 0);

        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(userChooseMenu(menus, {u"&Edit"_qs, u"I&nsert Row"_qs}));
            ASSERT_EQ(list->topLevelItemCount(), i + 1);
            const Row &row = typed[i];
            if (row.date.isEmpty())
                EXPECT_EQ(list->topLevelItem(i)->text(CRecordList::Date), today);
            else
                typeIntoCell(list, i, CRecordList::Date, row.date);
            typeIntoCell(list, i, CRecordList::Open, row.open);
            typeIntoCell(list, i, CRecordList::High, row.high);
            typeIntoCell(list, i, CRecordList::Low, row.low);
            typeIntoCell(list, i, CRecordList::Close, row.close);
            typeIntoCell(list, i, CRecordList::Volume, row.volume);
        }
        EXPECT_TRUE(list->m_bRecordsChanged);
        // A Save the disk has no room for says so, and leaves no file that a later look at the
        // security would list as empty; the rows stay for another Save.
        messages.clear();
        FileWrites::LimitForTesting(0);
        ASSERT_TRUE(userChooseMenu(menus, {u"&File"_qs, u"&Save"_qs}));
        FileWrites::LimitForTesting(-1);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().startsWith(u"Failed to store the price records in the file"_qs));
        EXPECT_TRUE(list->m_bRecordsChanged);
        EXPECT_EQ(QDir(file(u"text"_qs)).entryList(QDir::Files), QStringList());
        messages.clear();
        ASSERT_TRUE(userChooseMenu(menus, {u"&File"_qs, u"&Save"_qs}));
        EXPECT_EQ(messages, QStringList());
        EXPECT_FALSE(list->m_bRecordsChanged);
        EXPECT_TRUE(QFileInfo(file(u"text/IBM_D.TXT"_qs)).isFile());

        // Shown again, the security lists the rows from its new file.
        userSelect(*window, dow);
        userSelect(*window, dow->child(1));
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(column(list, CRecordList::Date), (QStringList{typed[0].date, today}));
        QStringList closes;
        for (const QString &close : column(list, CRecordList::Close))
            closes << QString::number(close.toDouble());
        EXPECT_EQ(closes, (QStringList{typed[0].close, typed[1].close}));
        EXPECT_EQ(column(list, CRecordList::Volume), (QStringList{typed[0].volume, typed[1].volume}));
        messages.clear();
    }
}

// The view shows the text file the downloads of the security's list keep it in, a weekly run's
// here (the list's name and the interval in the file's name, the list's own text sub-folder where
// its MetaStock folder has none), and a save goes back into that file, not into a second one the
// downloads never read.
TEST_F(CRecordListTest, TheViewShowsAndSavesTheFileTheListsDownloadsKeep)
{
    BusyGuard::install();
    useCommaTextFiles();
    CTextFormat format;
    ASSERT_TRUE(format.Load(file(u"format.cfg"_qs)));
    format.m_strFileName = u"<DLLIST>_<SYMBOL>_<INTERVAL>.txt"_qs;
    ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
    TickhaulApp::CSymbolList tech;
    tech.SetMetaStockFolder(u"USA"_qs);
    tech.SetAsciiFolder(file(u"text/US"_qs));
    tech.m_bMetaStockSubDirs = 0;
    tech.m_bAsciiSubDirs = 1;
    tech.m_arrNames = QStringList{u"Apple"_qs};
    tech.m_arrSymbols = tech.m_arrDownloadSymbols = QStringList{u"AAPL"_qs};
    ASSERT_TRUE(tech.Write(file(u"Tech.tkh"_qs)));
    QuoteListFields weekly;
    weekly.m_strTextFolder = file(u"text/US"_qs);
    weekly.m_bTextByLetter = true;
    weekly.m_strListFile = file(u"Tech.tkh"_qs);
    weekly.m_nInterval = 2;
    weekly.m_storeNames = tech.m_arrNames;
    weekly.m_storeSymbols = tech.m_arrSymbols;
    {
        CQuoteTextFile download(format);
        QString error;
        ASSERT_TRUE(download.OpenForList(weekly, 0, error, false)) << error.toStdString();
        download.WriteRecord(20240105, {}, 0, {}, 10, 11, 9, 10.5, 1000, {}, {}, 0, 0, 0);
        download.WriteRecord(20240112, {}, 0, {}, 10.5, 12, 10, 11.5, 2000, {}, {}, 0, 0, 0);
        download.Finish(true);
    }
    const QString stored = file(u"text/US/T/Tech_AAPL_W.TXT"_qs);
    ASSERT_TRUE(QFileInfo(stored).isFile());

    auto window = openWindow();
    const QList<QTreeWidgetItem *> apple = window->Tree()->findItems(u"Apple (AAPL)"_qs, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(apple.size(), 1);
    messages.clear();
    userSelect(*window, apple.first());
    EXPECT_EQ(messages, QStringList());
    CRecordList *list = window->RecordList();
    EXPECT_EQ(column(list, CRecordList::Date), (QStringList{u"20240105"_qs, u"20240112"_qs}));

    whenModalOf<CDlgEnterValue>([](CDlgEnterValue *dialog) {
        dialog->valueEdit()->selectAll();
        QTest::keyClicks(dialog->valueEdit(), u"5000"_qs);
        QTest::keyClick(dialog->valueEdit(), Qt::Key_Return);
    });
    clickCell(list, 0, CRecordList::Volume);
    ASSERT_TRUE(list->m_bRecordsChanged);
    ASSERT_TRUE(userChooseMenu(window->findChild<QMenuBar *>(), {u"&File"_qs, u"&Save"_qs}));
    EXPECT_EQ(messages, QStringList());
    EXPECT_FALSE(list->m_bRecordsChanged);
    EXPECT_TRUE(contents(stored).contains("20240105,10.00,11.00,9.00,10.50,5000")) << contents(stored).toStdString();
    EXPECT_EQ(QDir(file(u"text/US/T"_qs)).entryList(QDir::Files), QStringList{u"Tech_AAPL_W.TXT"_qs});
    EXPECT_EQ(QDir(file(u"text/US"_qs)).entryList(QDir::Files), QStringList());
}

// Rows are stored where the view read them from, whatever the format option says by the time of
// the store; changing the format asks about edited rows before the grid follows it.
TEST_F(CRecordListTest, EditedRowsGoWhereTheyWereReadFromAndTheFormatOptionAsksFirst)
{
    BusyGuard::install();
    useCommaTextFiles();
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 1);
    const QByteArray ibm = "20240105,10.00,11.00,9.00,10.50,1000\r\n20240108,10.50,12.00,10.00,11.50,2000\r\n";
    QFile text(file(u"text/IBM_D.TXT"_qs));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(ibm);
    text.close();
    answerYesTo({u"You have changed some price records."_qs});

    auto window = openWindow();
    CRecordList *list = window->RecordList();
    QTreeWidgetItem *dow = window->Tree()->topLevelItem(0)->child(0);
    userSelect(*window, dow->child(0));
    ASSERT_EQ(column(list, CRecordList::Close), (QStringList{u"10.5"_qs, u"11.25"_qs, u"12"_qs}));

    // To text files: the grid follows at once (Microsoft has no text file).
    messages.clear();
    userChooseFormat(*window, false);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).startsWith(u"Failed to open the file"_qs)) << messages.join(u'|').toStdString();

    // IBM's text rows are edited; back to MetaStock, the question comes first and Yes stores the
    // rows in IBM's text file. Microsoft's records are not touched, then or by a later Ctrl+S.
    userSelect(*window, dow->child(1));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    typeIntoNextDialog(u"11.75"_qs);
    clickCell(list, 1, CRecordList::Close);
    ASSERT_TRUE(list->m_bRecordsChanged);
    messages.clear();
    userChooseFormat(*window, true);
    EXPECT_EQ(messages.value(0), u"You have changed some price records. Do you want to save the changes you made?"_qs)
        << messages.join(u'|').toStdString();
    EXPECT_FALSE(list->m_bRecordsChanged);
    EXPECT_TRUE(contents(file(u"text/IBM_D.TXT"_qs)).contains("20240108,10.50,12.00,10.00,11.75,2000"))
        << contents(file(u"text/IBM_D.TXT"_qs)).toStdString();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(u"MSFT"_qs).close, (QList<float>{10.5f, 11.25f, 12.0f}));

    // Declined, the edits are dropped and nothing is written anywhere.
    userChooseFormat(*window, false);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    typeIntoNextDialog(u"10.75"_qs);
    clickCell(list, 0, CRecordList::Close);
    ASSERT_TRUE(list->m_bRecordsChanged);
    answerYesTo({});
    const QByteArray before = contents(file(u"text/IBM_D.TXT"_qs));
    messages.clear();
    userChooseFormat(*window, true);
    EXPECT_EQ(messages.value(0), u"You have changed some price records. Do you want to save the changes you made?"_qs);
    EXPECT_FALSE(list->m_bRecordsChanged);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(contents(file(u"text/IBM_D.TXT"_qs)), before);
    EXPECT_EQ(stored(u"MSFT"_qs).close, (QList<float>{10.5f, 11.25f, 12.0f}));
}

TEST_F(CRecordListTest, FindDateMarksTheRowOrSaysItIsMissing)
{
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    for (const QDate date : {QDate(2024, 1, 3), QDate(2024, 1, 5)}) {
        messages.clear();
        whenModal([date](QWidget *modal) {
            auto *dialog = qobject_cast<CDlgFindRecord *>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->datePicker()->setDate(date);
            dialog->accept();
        });
        ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdFindDate));
        if (date.day() == 3) {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(list->topLevelItem(1)->background(1).color(), QColor(Qt::red));
        } else {
            EXPECT_EQ(messages, QStringList{u"There is no price record of the date "_qs + day(20240105) + u" in the list!"_qs});
            EXPECT_NE(list->topLevelItem(1)->background(1).color(), QColor(Qt::red));
        }
    }
}

// A date typed whole over the field's text is the one looked for, read in the user's order of
// day, month and year; a day without a record is told as such, and text that is no date is
// named while the dialog stays open.
TEST_F(CRecordListTest, FindDateTakesADateTypedInTheUsersOrder)
{
    auto window = openWindow();
    CRecordList *list = window->RecordList();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    const QString noRecord = u"There is no price record of the date "_qs + day(20240105) + u" in the list!"_qs;
    const struct { QString typed; int markedRow; QString message; } cases[] = {
        {u"3 Jan 2024"_qs, 1, {}},
        {QLocale::system().toString(QDate(2024, 1, 4), QLocale::ShortFormat), 2, {}},
        {u"2 january 2024"_qs, 0, {}},
        {u"5 Jan 2024"_qs, -1, noRecord},
        {u"31 Feb 2024"_qs, -1, u"\"31 Feb 2024\" is no date."_qs}};
    for (const auto &step : cases) {
        SCOPED_TRACE(step.typed.toStdString());
        messages.clear();
        bool stayedOpen = false;
        whenModalOf<CDlgFindRecord>([&step, &stayedOpen](CDlgFindRecord *dialog) {
            QDateEdit *field = dialog->datePicker();
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, step.typed);
            QTest::keyClick(field, Qt::Key_Return);
            stayedOpen = dialog->isVisible();
            if (stayedOpen)
                dialog->reject();
        });
        ASSERT_TRUE(userChooseMenu(window->findChild<QMenuBar *>(), {u"&Edit"_qs, u"&Find Date"_qs}));
        EXPECT_EQ(stayedOpen, step.message.endsWith(u"is no date."_qs));
        if (step.message.isEmpty()) {
            EXPECT_EQ(messages, QStringList());
        } else {
            EXPECT_TRUE(messages.size() == 1 && messages.first().startsWith(step.message)) << messages.join(u'|').toStdString();
        }
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            EXPECT_EQ(list->topLevelItem(row)->background(1).color() == QColor(Qt::red), row == step.markedRow) << row;
    }
}

TEST_F(CRecordListTest, TextRecordsFallBackToWeeklyFilesAndStore)
{
    useCommaTextFiles();
    QFile weekly(file(u"text/AAPL_W.TXT"_qs));
    ASSERT_TRUE(weekly.open(QIODevice::WriteOnly));
    weekly.write("20240105,10.00,11.00,9.00,10.50,1000\r\n20240112,10.50,12.00,10.00,11.50,2000\r\n");
    weekly.close();

    auto window = openWindow();
    CRecordList *list = window->RecordList();
    QTreeWidgetItem *apple = window->Tree()->topLevelItem(0)->child(1)->child(0)->child(0);
    ASSERT_EQ(apple->text(0), u"Apple (AAPL)"_qs);
    window->Tree()->setCurrentItem(apple);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(list->m_strShownTextFile.endsWith(u"AAPL_W.TXT"_qs));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(column(list, CRecordList::Date), (QStringList{u"20240105"_qs, u"20240112"_qs}));

    typeIntoNextDialog(u"11.75"_qs);
    clickCell(list, 1, CRecordList::Close);
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSave));
    ASSERT_TRUE(weekly.open(QIODevice::ReadOnly));
    EXPECT_TRUE(weekly.readAll().contains(",11.75"));

    // A missing file names the daily path.
    QFile::remove(file(u"text/AAPL_W.TXT"_qs));
    window->Tree()->setCurrentItem(apple->parent());
    window->Tree()->setCurrentItem(apple);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(u"Failed to open the file \""_qs));
    EXPECT_TRUE(messages.last().endsWith(u"AAPL_D.TXT\""_qs));
}

// A file name holding the date cannot be shown, and the box says which can: a file for each
// security without the date, or one named file for all, as shown right after.
TEST_F(CRecordListTest, ADatedFileNameSaysWhichTextFilesAreShown)
{
    useCommaTextFiles();
    CTextFormat format;
    format.SetDefaults();
    format.m_iDelimeter = 2;
    format.m_bSymbol = 1;
    format.m_strSymbol = u"7"_qs;
    format.m_strFileName = u"<DLLIST>_<DATE>.txt"_qs;
    ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
    QFile all(file(u"text/ALL.TXT"_qs));
    ASSERT_TRUE(all.open(QIODevice::WriteOnly));
    all.write("20240105,10.00,11.00,9.00,10.50,1000,AAPL\r\n20240105,20.00,21.00,19.00,20.50,2000,MSFT\r\n");
    all.close();

    auto window = openWindow();
    QTreeWidgetItem *apple = window->Tree()->topLevelItem(0)->child(1)->child(0)->child(0);
    ASSERT_EQ(apple->text(0), u"Apple (AAPL)"_qs);
    userSelect(*window, apple);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"\"Create an ASCII file for all securities\" with a file name without the <DATE> tag"_qs))
        << messages.first().toStdString();
    EXPECT_EQ(window->RecordList()->topLevelItemCount(), 0);

    messages.clear();
    format.m_strFileName = u"ALL.txt"_qs;
    ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
    userSelect(*window, apple->parent());
    userSelect(*window, apple);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(column(window->RecordList(), CRecordList::Close), QStringList{u"10.50"_qs});
}

TEST_F(CRecordListTest, FormattingAndParsing)
{
    struct Float { double value; const char *text; };
    for (const Float &row : {Float{12.5, "12.5"}, Float{20, "20"}, Float{1234.5678, "1234.57"}, Float{0.5, "0.5"},
                             Float{100, "100"}})
        EXPECT_EQ(CRecordList::FloatToText(row.value, -1), QString::fromLatin1(row.text)) << row.text;
    EXPECT_EQ(CRecordList::FloatToText(2.50, 2), u"2.5"_qs);
    struct Time { int value; const char *text; };
    for (const Time &row : {Time{0, "00:00:00"}, Time{5, "00:00:05"}, Time{930, "00:09:30"}, Time{93000, "09:30:00"},
                            Time{153045, "15:30:45"}})
        EXPECT_EQ(CRecordList::TimeToText(row.value), QString::fromLatin1(row.text));
    EXPECT_EQ(CRecordList::ParseShortDate(day(20240229)), 20240229);
    EXPECT_EQ(CRecordList::ParseShortDate(u"no date"_qs), 0);
}

TEST_F(CRecordListTest, PrintingRepeatsRowNumbersInEachColumnGroup)
{
    EXPECT_EQ(CRecordListPrint::ColumnGroups({30, 80, 60, 60, 60}, 200), (QList<QList<int>>{{0, 1, 2, 3}, {0, 4}}));
    EXPECT_EQ(CRecordListPrint::ColumnGroups({30, 80, 60, 60, 60}, 1000), (QList<QList<int>>{{0, 1, 2, 3, 4}}));
    EXPECT_EQ(CRecordListPrint::ColumnGroups({30, 500, 500}, 100), (QList<QList<int>>{{0, 1}, {0, 2}}));
    EXPECT_TRUE(CRecordListPrint::ColumnGroups({30}, 100).isEmpty());

    auto window = openWindow();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    CRecordListPrint::SetPrinterChooser([this](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file(u"records.pdf"_qs));
        return true;
    });
    // Wide columns put each beside the row numbers on pages of its own: eight groups, eight pages.
    for (int c = 1; c < CRecordList::ColumnCount; ++c)
        window->RecordList()->setColumnWidth(c, 800);
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdPrint));
    CRecordListPrint::SetPrinterChooser(nullptr);
    QFile pdf(file(u"records.pdf"_qs));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(pdf.readAll());
    EXPECT_EQ(text.count(QRegularExpression(u"/Type\\s*/Page(?!s)"_qs)), 8);
}

} // namespace

namespace {

// A text file of several securities (one for all) shows, for the security selected in the tree,
// its own lines alone, read whole though its name holds the separator; a store writes back its
// lines alone and leaves every other line as it stands. Where the lines do not say whose they
// are, the view says so and shows nothing.
TEST_F(CRecordListTest, ASharedTextFileShowsAndStoresTheSelectedSecuritysLinesAlone)
{
    BusyGuard::install();
    useCommaTextFiles();
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = u"ALL.txt"_qs;
    format.m_bName = format.m_bSymbol = 1;
    format.m_strName = u"7"_qs;
    format.m_strSymbol = u"8"_qs;
    ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
    TickhaulApp::CSymbolList dow;
    dow.SetMetaStockFolder(u"USA"_qs);
    dow.SetAsciiFolder(file(u"text"_qs));
    dow.m_arrNames = QStringList{u"Microsoft Corp"_qs, u"Intl Business Machines"_qs};
    dow.m_arrSymbols = dow.m_arrDownloadSymbols = QStringList{u"MSFT"_qs, u"IBM"_qs};
    ASSERT_TRUE(dow.Write(file(u"Dow.tkh"_qs)));
    QuoteListFields downloaded;
    downloaded.m_strTextFolder = file(u"text"_qs);
    downloaded.m_strListFile = file(u"Dow.tkh"_qs);
    downloaded.m_storeNames = dow.m_arrNames;
    downloaded.m_storeSymbols = dow.m_arrSymbols;
    for (const int date : {20240102, 20240103}) {
        for (int entry = 0; entry < 2; ++entry) {
            CQuoteTextFile download(format);
            QString error;
            ASSERT_TRUE(download.OpenForList(downloaded, entry, error, false)) << error.toStdString();
            const double close = entry == 0 ? 300 : 150;
            download.WriteRecord(date, {}, 0, {}, close, close, close, close, 1000, dow.m_arrNames.at(entry),
                                 dow.m_arrSymbols.at(entry) + u'|' + dow.m_arrSymbols.at(entry), 0, 0, 0);
            download.Finish(true);
        }
    }
    const QString all = file(u"text/ALL.TXT"_qs);
    const QByteArray microsoft2 = "20240102 300.00 300.00 300.00 300.00 1000 Microsoft Corp MSFT\r\n";
    const QByteArray microsoft3 = "20240103 300.00 300.00 300.00 300.00 1000 Microsoft Corp MSFT\r\n";
    ASSERT_EQ(contents(all), microsoft2 + "20240102 150.00 150.00 150.00 150.00 1000 Intl Business Machines IBM\r\n"
                                 + microsoft3 + "20240103 150.00 150.00 150.00 150.00 1000 Intl Business Machines IBM\r\n");

    auto window = openWindow();
    const QList<QTreeWidgetItem *> ibm
        = window->Tree()->findItems(u"Intl Business Machines (IBM)"_qs, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(ibm.size(), 1);
    messages.clear();
    userSelect(*window, ibm.first());
    EXPECT_EQ(messages, QStringList());
    CRecordList *list = window->RecordList();
    EXPECT_EQ(column(list, CRecordList::Date), (QStringList{u"20240102"_qs, u"20240103"_qs}));
    EXPECT_EQ(column(list, CRecordList::Close), (QStringList{u"150.00"_qs, u"150.00"_qs}));

    whenModalOf<CDlgEnterValue>([](CDlgEnterValue *dialog) {
        dialog->valueEdit()->selectAll();
        QTest::keyClicks(dialog->valueEdit(), u"5000"_qs);
        QTest::keyClick(dialog->valueEdit(), Qt::Key_Return);
    });
    clickCell(list, 1, CRecordList::Volume);
    ASSERT_TRUE(list->m_bRecordsChanged);
    ASSERT_TRUE(userChooseMenu(window->findChild<QMenuBar *>(), {u"&File"_qs, u"&Save"_qs}));
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(contents(all), microsoft2 + microsoft3 + "20240102 150.00 150.00 150.00 150.00 1000 Intl Business Machines IBM\r\n"
                                 "20240103 150.00 150.00 150.00 150.00 5000 Intl Business Machines IBM\r\n");

    // Lines of neither a symbol nor a name do not say whose they are.
    format.m_bName = format.m_bSymbol = 0;
    ASSERT_TRUE(format.Save(file(u"format.cfg"_qs)));
    const QList<QTreeWidgetItem *> microsoft
        = window->Tree()->findItems(u"Microsoft Corp (MSFT)"_qs, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(microsoft.size(), 1);
    userSelect(*window, microsoft.first());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"do not say whose they are"_qs)) << messages.first().toStdString();
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

} // namespace
