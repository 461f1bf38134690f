/*
 * Applies share splits to text files and MetaStock folders, and converts MetaStock folders into
 * text files. Both split functions refuse an unusable ratio before they open anything, and keep to
 * a date range only when both dates are given. ConvertToText lists a folder's securities in a
 * first pass, then selects each one again and writes its records through one text file object that
 * is opened anew per security. What it cannot open or find goes into the returned list, and the
 * work goes on with the rest.
 */
#include "downloader/quotefiles/MetaStockTools.h"

#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockSearch.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "platform/metastock/MetaStockErrors.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <cmath>
#include <memory>

namespace MetaStockTools {

bool IsValidSplitRatio(double a, double b)
{
    // NaN fails the comparisons with zero. The quotient is tested as well because two finite
    // numbers can still overflow: 1e300 divided by 1e-300 is infinite.
    return a > 0.0 && b > 0.0 && std::isfinite(a) && std::isfinite(b) && std::isfinite(b / a);
}

bool SplitTextFile(const QString &symbol, const QString &name, const QString &textFolder, const QString &formatPath,
                   double a, double b, const QString &startDate, const QString &endDate)
{
    if (!IsValidSplitRatio(a, b))
        return false;
    auto textFile = formatPath.isEmpty() ? std::make_unique<CQuoteTextFile>()
                                         : std::make_unique<CQuoteTextFile>(formatPath);
    // The file name comes from the format's pattern, so "<SYMBOL>.txt" for ABC gives "ABC.txt". A
    // security without a name uses its symbol in place of the name, here and in the text passed on
    // below.
    QString fileName = textFile->m_format.m_strFileName;
    fileName.replace(QLatin1String("<SYMBOL>"), symbol);
    fileName.replace(QLatin1String("<NAME>"), name.isEmpty() ? symbol : name);
    // One date alone counts as no range, and SplitFile then gets -1 for both ends.
    const bool ranged = !startDate.isEmpty() && !endDate.isEmpty();
    // In a file several securities share, the security's lines are the ones written for it.
    return textFile->SplitFile(TextHelpers::StripTrailingBackslash(textFolder) + u'/' + fileName, a, b,
                               ranged ? startDate.toInt() : -1, ranged ? endDate.toInt() : -1,
                               (name.isEmpty() ? symbol : name).left(45), symbol.left(14) + u'|' + symbol);
}

bool SplitSecurity(const QString &symbol, const QString &name, const QString &metaStockFolder, double a, double b,
                   const QString &startDate, const QString &endDate, QString *errorText)
{
    Q_UNUSED(name);
    if (!IsValidSplitRatio(a, b)) {
        if (errorText)
            *errorText = MetaStockErrorText(MsError::SplitFailed);
        return false;
    }
    CMetaStockWriter writer;
    // A negative result is carried through the steps below, each of which is passed over, down to
    // the one place that reports the error.
    int32_t result = writer.OpenDirectory(metaStockFolder);
    // A split changes the share, so every security of the symbol takes it: daily, weekly and
    // monthly copies in one folder alike, never only the first listed.
    QStringList dataPaths;
    if (result >= 0) {
        // The comparison ignores case by setting the lowered symbol against the writer's lowered
        // symbols. Symbols and data paths share their row numbers.
        const QString key = symbol.toLower();
        for (qsizetype row = 0; row < writer.SymbolsLower().size(); ++row) {
            if (writer.SymbolsLower().at(row) == key)
                dataPaths.append(writer.DataPaths().at(row));
        }
        if (dataPaths.isEmpty())
            result = MsError::SymbolMissing;
    }
    for (const QString &dataPath : std::as_const(dataPaths)) {
        // Selected by path because the symbol may name several securities here. After a first
        // failure the remaining paths are not tried.
        if (result >= 0)
            result = writer.FindSecurityByPath(dataPath);
        if (result >= 0) {
            result = !startDate.isEmpty() && !endDate.isEmpty()
                ? writer.SplitRecordsInRange(float(a), float(b), startDate.toInt(), endDate.toInt(), true)
                : writer.SplitRecords(float(a), float(b), true);
        }
    }
    if (result < 0) {
        if (errorText)
            *errorText = MetaStockErrorText(result);
        return false;
    }
    writer.CloseDirectory();
    return true;
}

QStringList ConvertToText(const ConversionOptions &options, const ConversionProgress &progress,
                          const std::atomic_bool *cancel)
{
    QStringList skipped;
    const QString root = TextHelpers::StripTrailingBackslash(options.metaStockFolder);
    const QString textRoot = TextHelpers::StripTrailingBackslash(options.textFolder);
    // The root folder itself comes first and is converted with or without its subfolders.
    QStringList folders{root};
    if (options.includeSubfolders)
        CollectSubfolders(root, folders);
    CQuoteTextFile textFile(options.formatFile);
    for (const QString &folder : folders) {
        // The stop is looked at between folders and between securities, so a security already
        // begun is written to its end. The list returned then holds what was skipped up to that
        // point.
        if (cancel && cancel->load())
            break;
        if (progress.folderStarted)
            progress.folderStarted(QStringLiteral("Converting directory ") + folder);
        CMetaStockReader reader;
        if (reader.OpenDirectory(folder) < 0) {
            skipped.append(folder);
            continue;
        }
        // With subfolders the text folders mirror the source tree: for root /ms and text folder
        // /txt, /ms/US is written to /txt/US. Otherwise the output is the text folder itself.
        QString output = textRoot;
        if (options.includeSubfolders)
            output = QString(folder).replace(root, textRoot);
        const int total = reader.GetSecurityCount();
        // These lists run in parallel, one position per security. The second loop goes by their
        // length and not by total, as a failed read ends the listing early; total then serves only
        // the progress display.
        QStringList paths, symbols, names;
        QList<int> periodicities, minutes;
        for (int i = 0; i < total; ++i) {
            if (reader.ReadNextSecurity() < 0)
                break;
            paths.append(reader.GetDataFilePath());
            symbols.append(reader.GetSecuritySymbol());
            names.append(reader.GetSecurityName());
            periodicities.append(reader.GetPeriodicity());
            minutes.append(reader.GetIntervalValue());
        }
        reader.CloseDirectory();
        for (int i = 0; i < paths.size(); ++i) {
            if (cancel && cancel->load())
                break;
            if (progress.securityStarted)
                progress.securityStarted(i + 1, total, QStringLiteral("Converting security ") + names.at(i));
            QuoteListFields list;
            // Filled anew for each security, so no interval or name carries over from the one
            // before.
            list.m_strTextFolder = output;
            list.m_strCurrentSymbol = symbols.at(i);
            list.m_strCurrentName = names.at(i);
            list.m_storeNames = QStringList{names.at(i)};
            // Weekly and monthly securities keep their interval; only intraday ones are written
            // with times and their minutes.
            list.m_bIntraday = periodicities.at(i) == 0;
            // Periodicity 0 with 5 minutes gives interval 1 and 5 intraday minutes; any other
            // periodicity is passed on as the interval, with 0 minutes.
            list.m_nInterval = list.m_bIntraday ? 1 : periodicities.at(i);
            list.m_nIntradayMinutes = list.m_bIntraday ? minutes.at(i) : 0;
            list.m_bTextByLetter = options.splitInSubfolders;
            // Selected by its data file, so a symbol stored in several periodicities converts each one.
            if (reader.FindSecurityByPath(paths.at(i)) < 0) {
                // An entry with a symbol, "folder: symbol", stands for one security; a folder
                // alone stands for one that could not be opened.
                skipped.append(folder + QStringLiteral(": ") + symbols.at(i));
                continue;
            }
            QString error;
            // The error text is not passed on; the caller learns only which security was left out.
            if (!textFile.OpenForList(list, 0, error, options.overwrite)) {
                skipped.append(folder + QStringLiteral(": ") + symbols.at(i));
                continue;
            }
            reader.ReadAllRecords(1.0f);
            const MetaStockColumns &c = reader.GetArrays();
            for (qsizetype r = 0; r < c.size(); ++r) {
                // Both ends belong to the range: from 20240101 to 20240131 keeps the records of
                // both days.
                if (options.dateRange && (c.dates[r] < options.startDate || c.dates[r] > options.endDate))
                    continue;
                textFile.WriteRecord(c.dates[r], QString(), c.times[r], QString(), c.open[r], c.high[r], c.low[r],
                                     c.close[r], c.volume[r], names.at(i), symbols.at(i), 0, 0, 0);
            }
            reader.FreeArrays();
            reader.CloseSecurity();
            // The text file object serves the next security too, so this one's output is finished
            // before OpenForList is called again.
            textFile.Finish(true);
        }
        reader.CloseDirectory();
    }
    return skipped;
}

} // namespace MetaStockTools
