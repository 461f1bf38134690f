#include "downloader/engine/SnapshotLists.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/EngineTexts.h"
#include "downloader/engine/MarketPlaces.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/quotefiles/DateTimeTexts.h"
#include "platform/metastock/MetaStockErrors.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/SecurityLines.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace SnapshotLists {

namespace {

QString unquoted(const QString &text)
{
    return QString(text).remove(u'"');
}

// The last day stored of each of the symbols in the list's MetaStock folder (and the overflow
// folders a full one spills into), by symbol; a symbol with no records is left out.
QHash<QString, int> metaStockLastDays(const QuoteListFields &list, const CStringArrayEx &symbols)
{
    QHash<QString, int> days;
    const QString root = TextHelpers::StripTrailingBackslash(list.m_strMetaStockFolder);
    std::map<QString, std::unique_ptr<CMetaStockReader>> readers;
    auto readerOf = [&readers](const QString &folder) -> CMetaStockReader * {
        auto [at, added] = readers.try_emplace(folder);
        if (added && QDir(folder).exists()) {
            at->second = std::make_unique<CMetaStockReader>();
            if (at->second->OpenDirectory(folder) < 0)
                at->second.reset();
        }
        return at->second.get();
    };
    for (const QString &symbol : symbols) {
        const QString base = list.m_bMetaStockByLetter ? root + u'/' + symbol.left(1) : root;
        for (int k = 0; k < 100; ++k) {
            const QString folder = k == 0 ? base : base + QString::number(k);
            CMetaStockReader *reader = readerOf(folder);
            if (!reader)
                break;
            if (reader->FindSecurity(symbol.left(14)) != 0)
                continue;
            if (reader->GetRecordCount() > 0 && reader->GotoEnd() >= 0 && reader->SkipRecords(-1) >= 0
                && reader->ReadNextRecord() >= 0 && reader->GetDate() > 0)
                days.insert(symbol, reader->GetDate());
            break;
        }
    }
    return days;
}

// The day through which the security's own lines are stored in the files several securities
// share (the file at path, or the files of one day each named like it): the last day its lines
// hold, as each file's index tells; or, where days of it are marked as being stored there, the
// day before the first of them. 0 where it has no line there and none is being stored, or where
// its first store there stopped before its end.
class OwnRecords
{
public:
    explicit OwnRecords(CQuoteTextFile &textFile, int today) : m_textFile(textFile), m_today(today) {}

    int StoredThrough(const QString &path, const QString &name, const QString &symbolText)
    {
        const QString spanFile = CQuoteTextFile::DaySpanFileOf(QFileInfo(path).path(), name, symbolText);
        // A first store that stopped before its end may have left out any of its days: the
        // security counts as stored through none, and comes again whole.
        if (CQuoteTextFile::FirstStoreUnfinished(spanFile))
            return 0;
        const QString key = m_textFile.IndexKeyOf(name, symbolText);
        int through = 0;
        if (m_textFile.PathHasDate()) {
            for (const auto &[day, file] : dayFiles(path)) {
                if (indexOf(file).SpanOf(key)) {
                    through = day;
                    break;
                }
            }
        } else if (const std::optional<TextFileIndex::Span> span = indexOf(path).SpanOf(key)) {
            // A file that cannot be read tells no day.
            if (span->second / 1000000 <= 99991231)
                through = int(span->second / 1000000);
        }
        const int marked = CQuoteTextFile::BeingStoredBefore(spanFile);
        if (marked > 0)
            through = through == 0 ? marked : std::min(through, marked);
        return through;
    }

private:
    TextFileIndex &indexOf(const QString &file)
    {
        auto [at, added] = m_indexes.try_emplace(file);
        if (added)
            m_textFile.LoadIndex(at->second, file);
        return at->second;
    }
    // The files of one day each named like path, newest first.
    const QList<std::pair<int, QString>> &dayFiles(const QString &path)
    {
        auto [at, added] = m_dayFiles.try_emplace(QFileInfo(path).path());
        if (added) {
            at->second = CQuoteTextFile::DayFilesLike(path, m_today);
            std::sort(at->second.begin(), at->second.end(), std::greater<>());
        }
        return at->second;
    }

    CQuoteTextFile &m_textFile;
    const int m_today;
    std::map<QString, TextFileIndex> m_indexes;
    std::map<QString, QList<std::pair<int, QString>>> m_dayFiles;
};

} // namespace

OneFolderOption OneFolderOption::FromSettings()
{
    OneFolderOption option;
    option.on = TickhaulProfile::GetProfileInt(QStringLiteral("DownloadOptions"), QStringLiteral("m_bStoreInOneDir"), 0) != 0;
    option.metaStockFolder = TickhaulProfile::GetProfileString(
        QStringLiteral("DownloadQuotes"), QStringLiteral("m_strPortfolioMSDirectory"), TextHelpers::DefaultMetaStockFolder());
    option.textFolder = TickhaulProfile::GetProfileString(
        QStringLiteral("DownloadQuotes"), QStringLiteral("m_strPortfolioAsciiDirectory"), TextHelpers::DefaultAsciiFolder());
    return option;
}

void SetStoreFolders(const OneFolderOption &oneFolder, const CSymbolList &symbolList, QuoteListFields &list)
{
    if (oneFolder.on) {
        list.m_strMetaStockFolder = oneFolder.metaStockFolder;
        list.m_strTextFolder = oneFolder.textFolder;
        list.m_bMetaStockByLetter = true;
        list.m_bTextByLetter = true;
        return;
    }
    list.m_strMetaStockFolder = symbolList.GetMetaStockFolder();
    list.m_strTextFolder = symbolList.GetAsciiFolder();
    list.m_bMetaStockByLetter = symbolList.m_nMetaStockByLetter == 1;
    list.m_bTextByLetter = symbolList.m_nTextByLetter == 1;
}

QString StoredThroughAll(CDownloadRun &run, const CSymbolList &symbolList, const QuoteListFields &list,
                         QSet<QString> *unrecorded)
{
    int through = 0;
    auto take = [&through](int day) {
        if (day > 0)
            through = through == 0 ? day : std::min(through, day);
    };
    const CStringArrayEx &symbols = symbolList.m_storeSymbols;
    // Whether each security was found in every format written so far.
    std::vector<char> recorded(size_t(symbols.GetSize()), 1);
    const auto result = [&]() {
        for (int i = 0; unrecorded && i < symbols.GetSize(); ++i) {
            if (!recorded[size_t(i)])
                unrecorded->insert(symbolList.m_downloadSymbols.GetAtOr(i, QString()));
        }
        return through == 0 ? QString() : TextHelpers::IntToText(through);
    };
    if (run.m_bMetaStockFormat != 0) {
        const QHash<QString, int> days = metaStockLastDays(list, symbols);
        for (const int day : days)
            take(day);
        for (int i = 0; i < symbols.GetSize(); ++i)
            recorded[size_t(i)] = char(days.contains(symbols.at(i)));
    }
    if (run.m_bAsciiFormat == 0)
        return result();
    CQuoteTextFile textFile(run.m_textFile.m_format);
    const bool ownFiles = textFile.NameHoldsSecurity() && !textFile.PathHasDate();
    const QString today = TextHelpers::TodayText();
    const auto takeOwn = [&](int i, int day) {
        take(day);
        if (day <= 0)
            recorded[size_t(i)] = 0;
    };
    OwnRecords own(textFile, TextHelpers::TextToInt(today));
    for (int i = 0; i < symbols.GetSize(); ++i) {
        const QString name = symbolList.m_names.GetAtOr(i, QString()).left(SecurityLines::StoredNameLength);
        const QString symbol = symbols.at(i).left(SecurityLines::StoredSymbolLength);
        const QString downloadSymbol = symbolList.m_downloadSymbols.GetAtOr(i, QString());
        const QString path = CQuoteTextFile::ReservedNameRule(textFile.SecurityPath(list, name, symbol, today));
        if (ownFiles) {
            // The last-date file is a cache of the security's file: where it no longer describes
            // the file (gone, the files copied without it, a backup put back) the file tells.
            takeOwn(i, textFile.OwnFileLastDate(path));
            continue;
        }
        // Files several securities share, or files of one day each: the security's own lines.
        takeOwn(i, own.StoredThrough(path, name, symbol + u'|' + downloadSymbol));
    }
    return result();
}

void KeepNewSecurities(CDownloadRun &run, CSymbolList &symbolList, const QString &listPath)
{
    QuoteListFields list;
    // A file per list is named after the list.
    list.m_strListFile = listPath;
    SetStoreFolders({run.m_bStoreInOneDir, run.m_strPortfolioMSDirectory, run.m_strPortfolioAsciiDirectory}, symbolList, list);
    QSet<QString> unrecorded;
    StoredThroughAll(run, symbolList, list, &unrecorded);
    CSymbolList kept = symbolList;
    kept.m_names.clear();
    kept.m_storeSymbols.clear();
    kept.m_downloadSymbols.clear();
    for (int i = 0; i < symbolList.m_downloadSymbols.GetSize(); ++i) {
        if (!unrecorded.contains(symbolList.m_downloadSymbols.at(i)))
            continue;
        kept.m_names.append(symbolList.m_names.GetAtOr(i, QString()));
        kept.m_storeSymbols.append(symbolList.m_storeSymbols.GetAtOr(i, QString()));
        kept.m_downloadSymbols.append(symbolList.m_downloadSymbols.at(i));
    }
    symbolList = kept;
}

void PrepareSnapshotList(CDownloadRun &run, const CSymbolList &symbolList, CDownloadList &list, const QString &path,
                         QSet<QString> *newSecurities)
{
    list.m_nServer = symbolList.m_nServer;
    list.m_strListFile = path;
    SetStoreFolders({run.m_bStoreInOneDir, run.m_strPortfolioMSDirectory, run.m_strPortfolioAsciiDirectory}, symbolList, list);
    if (list.m_strFrom.isEmpty() && !run.m_bDateRange) {
        // An update fetches from the earliest day any security is stored through, so that none
        // is left behind where a run stopped part-way or a write failed. A run of dates fetches
        // those, whatever is stored.
        list.m_strFrom = StoredThroughAll(run, symbolList, list, newSecurities);
        QString message;
        if (list.m_strFrom.isEmpty() && run.m_bMetaStockFormat != 0) {
            CheckFirstSecurityDate(true, list, QString(), message);
            if (!message.isEmpty())
                run.m_errors.AddWarning(1099, QString(), message, list.m_strMetaStockFolder, list.m_strListFile);
        }
    }
    list.m_bIntraday = false;
    list.m_storeSymbols = symbolList.m_storeSymbols;
    list.m_storeNames = symbolList.m_names;
    list.m_requestSymbols.append(symbolList.m_downloadSymbols);
}

bool BuildSnapshotBatches(const CSymbolList &symbolList, CStringArrayEx &batches)
{
    const QString separator = symbolList.GetServerName() == QuoteSources::SwissquoteServer ? QStringLiteral("%7c")
                                                                                            : QStringLiteral("+");
    QString batch;
    for (int i = 0; i < symbolList.m_downloadSymbols.GetSize(); ++i) {
        batch += symbolList.m_downloadSymbols.at(i) + separator;
        // The first batch holds 100 symbols (0 to 99), every later closed one 99, as the
        // server has always been asked.
        if (i % 99 == 0 && i != 0) {
            batch.chop(separator.size());
            batches.append(MarketPlaces::BuildSnapshotQuoteUrl(batch, symbolList.m_nServer));
            batch.clear();
        }
    }
    if (batch.endsWith(separator))
        batch.chop(separator.size());
    // A request without symbols only earns an error page from the server.
    if (!batch.isEmpty())
        batches.append(MarketPlaces::BuildSnapshotQuoteUrl(batch, symbolList.m_nServer));
    return true;
}

bool StoreAnswerLine(const QString &line, const QString &folder, CDownloadRun &run, bool,
                     const QString &name, const QString &symbol, CDownloadList &list, AnswerTextRecord *textRecord)
{
    if (line.isEmpty() || line == QString(QChar(0xCD)))
        return false;
    CStringArrayEx fields;
    if (line.contains(u';'))
        TextHelpers::SplitText(QString(line).replace(u',', u'.'), fields, QStringLiteral(";"));
    else
        TextHelpers::SplitText(line, fields, QStringLiteral(","));
    auto text = [&fields](int n) { return fields.GetAtOr(n, QString()); };
    auto number = [&](int n) { return TextHelpers::TextToDouble(text(n)); };

    int date = 0, time = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0, openInterest = 0;
    QString symbolText = symbol;
    const int count = fields.GetSize();
    if (count == 10) {
        date = TextHelpers::TextToInt(text(3));
        open = number(4), high = number(5), low = number(6), close = number(2), volume = number(7);
        openInterest = number(8);
    } else if (count == 6) {
        date = TextHelpers::TextToInt(text(0));
        open = number(1), high = number(2), low = number(3), close = number(4), volume = number(5);
    } else if (count == 8) {
        // The French and Norwegian sites answer symbol, last, time, change, low, high, open and
        // volume, with no date: the quote is today's.
        symbolText = unquoted(text(0));
        date = TextHelpers::TextToInt(TextHelpers::TodayText());
        time = DateTimeTexts::ParseAmPmTime(unquoted(text(2)).replace(u'h', u':'));
        low = number(4), high = number(5), open = number(6), close = number(1), volume = number(7);
    } else {
        const QString dateText = unquoted(text(2));
        date = dateText == QLatin1String("N/A") || dateText.contains(u'h')
                   ? TextHelpers::TextToInt(TextHelpers::TodayText())
                   : DateTimeTexts::ParseUsDate(dateText);
        time = DateTimeTexts::ParseAmPmTime(unquoted(text(3)));
        open = number(5), high = number(6), low = number(7), close = number(1), volume = number(8);
        symbolText = unquoted(text(0));
    }
    if (count != 10 && count != 6) {
        if (symbolText == QLatin1String("Missing Symbols List."))
            return false;
        if (open == 0) {
            // A record for files of one day each has no text file open to tell.
            const int lastDate = run.m_bAsciiFormat && !textRecord ? run.m_textFile.m_nLastDate : run.m_msStore.LastDate();
            if (date == lastDate)
                return false;
            open = (high + low) * 0.5;
        }
    }
    if (open == 0)
        open = close;
    if (high == 0)
        high = close;
    if (low == 0)
        low = close;
    if (line.endsWith(QLatin1String("N/A")) && close == 0) {
        run.m_errors.AddError(1003, symbolText, QStringLiteral("Invalid download symbol."), run.ErrorFolder(list), list.m_strListFile);
        return false;
    }
    if (run.m_bDivideVolume)
        volume = EngineTexts::RoundUp(volume / run.m_nVolumeDivisor, 0);
    const int32_t rc = run.m_msStore.StoreRecord(date, time, float(open), float(high), float(low), float(close),
                                                 float(volume), float(openInterest));
    // A large gap is stored all the same: it is worth a warning, not an error.
    if (rc == MsError::LargeGap)
        run.m_errors.AddWarning(1099, symbolText, MetaStockFailureText(rc), folder, list.m_strListFile);
    else if (rc < 0)
        run.m_errors.AddError(1099, symbolText, MetaStockFailureText(rc), folder, list.m_strListFile);
    if (run.m_bAsciiFormat && textRecord)
        *textRecord = {{date, time, open, high, low, close, volume, 0, 0, 0}, symbol + u'|' + symbolText, true};
    else if (run.m_bAsciiFormat)
        run.m_textFile.WriteRecord(date, QString(), time, QString(), open, high, low, close, volume, name,
                                   symbol + u'|' + symbolText, 0, 0, 0);
    return true;
}

} // namespace SnapshotLists
