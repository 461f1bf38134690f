#pragma once

#include "downloader/app/CSymbolList.h"
#include "downloader/app/CSymbolListFiles.h"
#include "downloader/app/ui/CDlgSymbolListEditor.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/QuoteStoring.h"
#include "downloader/engine/ui/CDlgDownloadErrors.h"
#include "downloader/quotefiles/CQuoteSeries.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/QuoteListFields.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/downloader/engine/EngineFakes.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Text quote files as downloads of a list leave them, for securities named "<symbol> Inc": a day
// in May and today for each, the symbol in column 7 of every line.
namespace SharedTextFiles {

// File-name templates that give one file to several securities: one for all, one per list, one per day.
inline const char *const SharedTemplates[] = {"ALL.txt", "<DLLIST>.txt", "<DATE>.txt"};

inline CTextFormat Format(const QString &nameTemplate)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = nameTemplate;
    format.m_bSymbol = 1;
    format.m_strSymbol = QStringLiteral("7");
    return format;
}

// Where a download keeps the date of the file's last record: "tk_ld" beside it.
inline QString LastDateFile(const QString &path)
{
    const QFileInfo file(path);
    return file.path() + QStringLiteral("/tk_ld/") + file.fileName() + QStringLiteral(".ld");
}

inline QString DayInMay()
{
    return QStringLiteral("20240510");
}

// The lines of each security, appended to the files its downloads name, their last-date files
// beside them; the files, sorted.
inline QStringList Write(const CTextFormat &format, const QString &textFolder, const QString &listFile,
                         const QStringList &symbols)
{
    QuoteListFields list;
    list.m_strTextFolder = textFolder;
    list.m_strListFile = listFile;
    CQuoteTextFile namer(format);
    QStringList paths;
    for (const QString &symbol : symbols) {
        for (const QString &date : {DayInMay(), TextHelpers::TodayText()}) {
            const QString path = namer.SecurityPath(list, symbol + QStringLiteral(" Inc"), symbol, date);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::Append));
            file.write((date + QStringLiteral(" 10.00 11.00 9.00 10.50 1000 ") + symbol + QStringLiteral("\r\n")).toLatin1());
            if (!paths.contains(path))
                paths << path;
            // The last record's date beside it, as a download keeps it.
            const QString lastDate = LastDateFile(path);
            QDir().mkpath(QFileInfo(lastDate).path());
            QFile lastDateFile(lastDate);
            EXPECT_TRUE(lastDateFile.open(QIODevice::WriteOnly));
            lastDateFile.write((date + QStringLiteral("\r\n0\r\n0\r\n")).toLatin1());
        }
    }
    paths.sort();
    return paths;
}

// Each file with the symbols of its lines, in order.
inline QMap<QString, QStringList> SymbolsIn(const QStringList &paths)
{
    QMap<QString, QStringList> symbols;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            symbols[path] = {QStringLiteral("(missing)")};
            continue;
        }
        QStringList &of = symbols[path];
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                of << QString::fromLatin1(line.trimmed()).section(u' ', 6, 6);
        }
    }
    return symbols;
}

// The same files, each with the symbols of lines expected.
inline QMap<QString, QStringList> Holding(const QStringList &paths, const QStringList &symbols, bool perDay)
{
    QMap<QString, QStringList> holding;
    for (const QString &path : paths) {
        // Per day a file holds one line of each; else a line of each security for each day.
        holding[path] = perDay ? symbols : QStringList();
        if (!perDay) {
            for (const QString &symbol : symbols)
                holding[path] << symbol << symbol;
        }
    }
    return holding;
}

// Each file of the folder with its lines read as Windows-1252, sorted.
inline QMap<QString, QStringList> SortedLines(const QString &folder)
{
    QMap<QString, QStringList> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        lines.sort();
        files[name] = lines;
    }
    return files;
}

// The native paths as the question names them: the count, and up to five by name.
inline QString Named(const QStringList &paths)
{
    QStringList texts;
    for (qsizetype k = 0; k < paths.size() && k < 5; ++k)
        texts << QDir::toNativeSeparators(paths.at(k));
    QString text = texts.join(QStringLiteral(", "));
    if (paths.size() > 5)
        text += QStringLiteral(" and %1 more").arg(paths.size() - 5);
    return (paths.size() == 1 ? QStringLiteral("the text file ") : QStringLiteral("the %1 text files ").arg(paths.size())) + text;
}

// Securities of a list, each with prices of its own for each of ten days, stored by downloads
// through the list's window and its errors window.
struct Security
{
    QString name;
    QString symbol;
    QString downloadSymbol;
};

// Ten weekdays from Monday 6 May 2024.
inline QList<int> Days()
{
    QList<int> dates;
    for (QDate day(2024, 5, 6); dates.size() < 10; day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5)
            dates << day.year() * 10000 + day.month() * 100 + day.day();
    }
    return dates;
}

// Prices of their own for each security and day: the close tells both; the second download
// has other prices for the last three days.
inline float CloseOf(int security, int day, int download)
{
    return float(10 * (security + 1) + day) + (download > 1 && day >= 7 ? 0.25f : 0.0f);
}

// The line a security's day is to stand as, built here column by column.
inline QString LineOf(const CTextFormat &format, const Security &security, int index, int date, int dayIndex,
                      int download)
{
    const float close = CloseOf(index, dayIndex, download);
    const auto price = [](float value) { return QString::number(double(value), 'f', 2); };
    QStringList columns{QString::number(date), price(close - 0.5f), price(close + 1), price(close - 1), price(close),
                        QString::number(1000 * (index + 1) + dayIndex)};
    if (format.m_bName)
        columns << security.name;
    if (format.m_bSymbol)
        columns << security.symbol;
    return columns.join(format.GetSeparator());
}

// A list of securities whose histories downloads store into text files only, in a case's
// folder, and its errors window. Every question is answered Yes (OK where it has no Yes); what
// the windows say is kept.
class ListFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BusyGuard::install();
        TickhaulProfile::WriteProfileInt(QStringLiteral("DownloadOptions"), QStringLiteral("m_bAutoDownloadAgain"), 0);
        TickhaulProfile::WriteProfileInt(QStringLiteral("DownloadOptions"), QStringLiteral("m_bMetaStockFormat"), 0);
        UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &said, QMessageBox::StandardButtons buttons) {
            messages << said;
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    void TearDown() override { UiPrompts::SetMessageHandler(nullptr); }

    // A case's folder: its format (the download option's), its list of the securities and
    // their text folder.
    void prepare(const QString &folder, const CTextFormat &format, const QList<Security> &securities)
    {
        root = folder;
        text = folder + QStringLiteral("/Text Files");
        listPath = folder + QStringLiteral("/banks.tkh");
        QDir().mkpath(text);
        ASSERT_TRUE(format.Save(folder + QStringLiteral("/aps.cfg")));
        TickhaulProfile::WriteProfileString(QStringLiteral("DownloadOptions"), QStringLiteral("m_strOutputFormatFile"),
                                            folder + QStringLiteral("/aps.cfg"));
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(folder + QStringLiteral("/MetaStock"));
        list.SetAsciiFolder(text);
        for (const Security &security : securities) {
            list.m_arrNames << security.name;
            list.m_arrSymbols << security.symbol;
            list.m_arrDownloadSymbols << security.downloadSymbol;
        }
        ASSERT_TRUE(list.Write(listPath));
    }

    // The history of every security stored as a download stores it (adjusted series, text files
    // only), of its first days where a count is given; the run's warnings.
    QList<CDownloadErrorLog::Entry> store(const CTextFormat &format, const QList<Security> &securities, int download,
                                          qsizetype dayCount = -1)
    {
        FakeDownloadView view;
        FakeReport report;
        FakeSymbolLists lists;
        CDownloadRun run(view, report, lists);
        run.m_bAsciiFormat = 1;
        run.m_bMetaStockFormat = 0;
        run.m_bAdjust = true;
        run.m_textFile.m_format = format;
        run.m_textFile.m_strSavedStartLine = format.m_strStartLine;
        CDownloadList list;
        list.m_strTextFolder = text;
        list.m_strListFile = listPath;
        list.m_bDownload = true;
        for (const Security &security : securities) {
            list.m_storeNames << security.name;
            list.m_storeSymbols << security.symbol;
            list.m_symbols << security.downloadSymbol;
        }
        list.m_results.resize(size_t(securities.size()));
        const QList<int> dates = dayCount < 0 ? Days() : Days().first(dayCount);
        for (int s = 0; s < securities.size(); ++s) {
            CQuoteSeries series;
            for (int d = 0; d < dates.size(); ++d) {
                QuoteRecord record;
                record.strDate = QString::number(dates.at(d));
                record.fClose = CloseOf(s, d, download);
                record.fOpen = record.fClose - 0.5f;
                record.fHigh = record.fClose + 1;
                record.fLow = record.fClose - 1;
                record.nVolume = 1000 * (s + 1) + d;
                series.m_records.append(record);
            }
            list.m_results[size_t(s)] = std::make_unique<CStringArrayEx>(QStringList{QStringLiteral("answered")});
            QuoteStoring::StoreSymbolResult(run, list, s, &series, QuoteSources::Yahoo);
        }
        return run.m_errors.Warnings();
    }

    // The item of the download errors window's menu chosen on the security's error; what the
    // windows said.
    QStringList chooseInErrorsWindow(const QString &downloadSymbol, const QString &item)
    {
        messages.clear();
        CDownloadErrorLog log;
        log.AddError(1003, downloadSymbol, QStringLiteral("Invalid download symbol."), root + QStringLiteral("/MetaStock"),
                     listPath);
        CDlgDownloadErrors window(log, listFiles);
        window.show();
        EXPECT_TRUE(userChooseMenuItem(&window, item));
        return messages;
    }
    // The list opened in the symbol-list editor and the security's row clicked, as a user does,
    // then the user's action there; what the windows said.
    QStringList inEditor(const QString &symbol, const std::function<void(CDlgSymbolListEditor &)> &action)
    {
        messages.clear();
        CDlgSymbolListEditor editor;
        editor.m_strPathToOpen = listPath;
        editor.show();
        const QList<QTreeWidgetItem *> rows = editor.table()->findItems(symbol, Qt::MatchExactly, 1);
        EXPECT_EQ(rows.size(), 1);
        if (rows.isEmpty())
            return {};
        QTest::mouseClick(editor.table()->viewport(), Qt::LeftButton, {}, editor.table()->visualItemRect(rows.first()).center());
        action(editor);
        return messages;
    }
    // Remove from Symbol List of the download errors window, on the security's error.
    QStringList removeInErrorsWindow(const QString &downloadSymbol)
    {
        return chooseInErrorsWindow(downloadSymbol, QStringLiteral("&Remove from Symbol List"));
    }

    TestEnvironment env;
    CSymbolListFiles listFiles;
    QStringList messages;
    QString root, text, listPath;
};

} // namespace SharedTextFiles
