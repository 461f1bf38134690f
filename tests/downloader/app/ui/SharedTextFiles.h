#pragma once

#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/QuoteListFields.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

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

} // namespace SharedTextFiles
