#include "charting/dataio/ctlDataExport.h"

#include "charting/core/DatePeriods.h"
#include "charting/core/Errors.h"
#include "charting/dataio/DataExportEvents.h"
#include "charting/dataio/ExportFile.h"
#include "charting/dataio/ExportRowReader.h"
#include "charting/dataio/IndexChartTable.h"
#include "charting/dataio/LinkedChartReader.h"
#include "charting/dataio/clsExportFormat.h"
#include "charting/datasources/HeldCharts.h"
#include "charting/formats/clsFileFormat.h"
#include "charting/formats/ImportExportTexts.h"
#include "charting/formats/LinePrinter.h"
#include "charting/formats/PrintBar.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

namespace T = ImportExportTexts;

constexpr int ProgressEvery = 50;
constexpr qsizetype FlushAt = 256 * 1024;
// An export in code order is read in parts of so many charts: the threads read a few parts
// ahead of the file, and a part's rows wait in memory until the file takes them.
constexpr qsizetype ChartsPerPart = 16;

const QString DataFormatsFolder = QStringLiteral("DataFormats/");
const QString ImportFolder = QStringLiteral("DataFormats/Import/");
const QString ExportFolder = QStringLiteral("DataFormats/Export/");
const QString DefinitionPattern = QStringLiteral("*.DEF");

QString withSeparator(const QString &folder)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

// A code names a file inside the output folder, never a path elsewhere.
QString fileNamePart(QString code)
{
    code.replace(u'/', u'_');
    code.replace(u'\\', u'_');
    return code;
}

void letEventsRun()
{
    BusyScope::pumpMessages();
}

// A date text of the user's, or an error 13 (type mismatch) as every date conversion gives.
QDate dateOf(const QString &text)
{
    const std::optional<QDate> date = Data::parseDate(text);
    if (!date || !date->isValid())
        throw RtException(RtError::fromNumber(RtErrorNumber::TypeMismatch));
    return *date;
}

// What the export asks of its two kinds of format: its own list's and the import control's.
bool inCents(const clsExportFormat &f) { return f.amountInCents(); }
bool inCents(const clsFileFormat &f) { return f.AmountInCents(); }
int32_t volumeUnits(const clsExportFormat &f) { return f.volumeUnits(); }
int32_t volumeUnits(const clsFileFormat &f) { return f.VolumeUnits(); }
QString extension(const clsExportFormat &f) { return f.FilenameExtention(); }
QString extension(const clsFileFormat &f) { return f.FilenameExtension(); }
bool hasHeader(const clsExportFormat &f) { return f.ContainsHeaderLine(); }
bool hasHeader(const clsFileFormat &f) { return f.HeaderLines() >= 1; }
void append(clsExportFormat &f, QByteArray &out, const PrintBar &bar, bool isIndex)
{
    f.appendLine(out, bar, isIndex);
}
void append(clsFileFormat &f, QByteArray &out, const PrintBar &bar, bool isIndex)
{
    f.appendLine(out, bar, [isIndex](int32_t) { return isIndex; });
}
// The printer of a format whose lines do not depend on the chart (none in cents), to print
// them beside the export; nullptr where the export prints them itself.
const LinePrinter *unscaledPrinter(clsExportFormat &f)
{
    return f.amountInCents() ? nullptr : &f.linePrinter();
}
const LinePrinter *unscaledPrinter(clsFileFormat &) { return nullptr; }

// The statements of an export in code order, as consecutive ranges of codes for the reading
// threads to share: each the whole statement with a range of codes among the conditions on
// the charts, walking its stretch of the code index. The ranges compare as the order does
// (the codes' collation), and codes that compare equal stay in one range. Null codes sort
// first: the first range takes them, its test kept off the index ("+") so that the walk
// stays one walk of the index in order.
RtStatus partsByCode(JetDatabase &db, const QString &select, const QString &chartWhere,
                     const QVariantList &chartValues, const QString &barWhere,
                     const QVariantList &barValues, const QString &order,
                     std::vector<ExportRowReader::Part> &parts)
{
    QVariantList codes;
    if (ExportRowReader::threadsFor(2) > 1) {
        JetStatement distinct(db, QStringLiteral("SELECT DISTINCT c.sCode FROM Charts AS c "
                                                 "WHERE c.nMSDirID IS NULL AND c.sCode IS NOT NULL")
                                      + chartWhere + QStringLiteral(" ORDER BY c.sCode"));
        distinct.bindAll(chartValues);
        while (distinct.next())
            codes.append(distinct.columnText(0));
        if (distinct.status())
            return distinct.status();
    }
    const qsizetype count = codes.size() / ChartsPerPart;
    if (count < 2) {
        parts.push_back({select + chartWhere + barWhere + order, chartValues + barValues});
        return std::nullopt;
    }
    for (qsizetype i = 0; i < count; ++i) {
        QString range;
        QVariantList bounds;
        if (i == 0) {
            range = QStringLiteral(" AND (c.sCode IS NULL OR +c.sCode < ?)");
        } else {
            range = QStringLiteral(" AND c.sCode >= ?");
            bounds.append(codes[codes.size() * i / count]);
            if (i + 1 < count)
                range += QStringLiteral(" AND c.sCode < ?");
        }
        if (i + 1 < count)
            bounds.append(codes[codes.size() * (i + 1) / count]);
        parts.push_back({select + chartWhere + range + barWhere + order, chartValues + bounds + barValues});
    }
    return std::nullopt;
}

} // namespace

// An output file that could not be written: the run ends and the user is told the file and
// the system's reason, as a plain message rather than as a fault of the program.
struct ctlDataExport::WriteFailure
{
    QString path;
    QString reason;
};

// The open output file with its buffered lines. A file that cannot be opened, written or put
// in its place throws WriteFailure and is dropped: the file of an earlier export stays as it was.
class ctlDataExport::Output
{
public:
    ~Output() { (void)commit(); }
    bool isOpen() const { return m_file != nullptr; }
    // After close(): a file still open would be dropped.
    void open(const QString &path)
    {
        auto file = std::make_unique<ExportFile>();
        if (file->open(path))
            throw failureOf(*file);
        m_file = std::move(file);
    }
    // A cancelled run leaves the file it was writing as it found it: an earlier export's file
    // stays whole, and no part of this one takes its place.
    void drop()
    {
        m_file.reset();
        m_buffer.clear();
    }
    // The files put in their places, in order.
    const QStringList &committed() const { return m_committed; }
    QByteArray &buffer() { return m_buffer; }
    void flushIfFull()
    {
        if (m_buffer.size() < FlushAt || !m_file)
            return;
        const RtStatus written = m_file->write(m_buffer);
        m_buffer.clear();
        if (written) {
            const WriteFailure failure = failureOf(*m_file);
            m_file.reset();
            throw failure;
        }
    }
    void close()
    {
        if (std::optional<WriteFailure> failure = commit())
            throw *failure;
    }

private:
    static WriteFailure failureOf(const ExportFile &file)
    {
        return {QDir::toNativeSeparators(file.path()), file.errorString()};
    }
    // Writes what is buffered and puts the file in its place.
    std::optional<WriteFailure> commit()
    {
        if (!m_file)
            return std::nullopt;
        const std::unique_ptr<ExportFile> file = std::move(m_file);
        const bool failed = (!m_buffer.isEmpty() && file->write(m_buffer)) || file->commit();
        m_buffer.clear();
        if (!failed)
            m_committed.append(QDir::toNativeSeparators(file->path()));
        return failed ? std::optional<WriteFailure>(failureOf(*file)) : std::nullopt;
    }

    std::unique_ptr<ExportFile> m_file;
    QByteArray m_buffer;   // whole lines of UTF-8 text
    QStringList m_committed;
};

ctlDataExport::ctlDataExport() = default;
ctlDataExport::~ctlDataExport() = default;

void ctlDataExport::LoadFormats(const QString &cvnPath)
{
    const QString root = withSeparator(cvnPath);
    m_formats.clear();
    m_formatsLoaded = true;
    auto builtIn = std::make_shared<clsExportFormat>();
    builtIn->CreateCVNFormat();
    m_formats.append(builtIn);
    for (const QString &folder : {ImportFolder, ExportFolder, DataFormatsFolder})
        AddFormatInPath(root + folder);
}

void ctlDataExport::AddFormatInPath(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QStringList names =
        dir.entryList({DefinitionPattern}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : names) {
        if (m_formats.size() >= MaxFormats) {
            ErrorScope err(QStringLiteral("ctlDataExport.AddFormatInPath"));
            err.report(10, RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
            return;
        }
        auto format = std::make_shared<clsExportFormat>();
        format->ReadFile(folder + name);
        m_formats.append(format);
    }
}

QStringList ctlDataExport::GetExportDataFormats() const
{
    QStringList names;
    for (const auto &format : m_formats)
        names.append(format->GetName());
    return names;
}

QStringList ctlDataExport::GetExportFileMethods() const
{
    return {T::text(T::MethodOneFile), T::text(T::MethodFilePerDay), T::text(T::MethodFilePerChart)};
}

QString ctlDataExport::GetFilenameExtention(int16_t dataFormat)
{
    if (m_formatsLoaded && dataFormat >= 1 && dataFormat <= m_formats.size())
        return m_formats[dataFormat - 1]->FilenameExtention();
    ErrorScope err(QStringLiteral("ctlDataExport.GetFilenameExtention"));
    err.report(10, RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
    return {};
}

template <typename Format>
bool ctlDataExport::openOutput(Output &out, const QString &file, bool ask, Format &format)
{
    out.close();
    if (ask && QFileInfo(file).isFile() && m_events) {
        switch (m_events->askOverwrite(T::text(T::OverwriteTitle),
                                       T::message(T::OverwriteQuestion, {QDir::toNativeSeparators(file)}))) {
        case DataExportEvents::OverwriteAnswer::Yes:
            break;
        case DataExportEvents::OverwriteAnswer::No:
            return false;
        case DataExportEvents::OverwriteAnswer::Cancel:
            m_cancel = true;
            return false;
        }
    }
    out.open(file);
    if (hasHeader(format))
        out.buffer() += format.headerText();
    return true;
}

template <typename Step>
bool ctlDataExport::writeStep(ErrorScope &err, Step &&step)
{
    try {
        return err.step(20, step);
    } catch (const WriteFailure &failure) {
        if (m_events)
            m_events->showWriteFailure(T::text(T::BackupErrorTitle),
                                       T::message(T::FileNotWritten, {failure.path, failure.reason}));
        return false;
    }
}

void ctlDataExport::noData()
{
    if (m_events)
        m_events->showNoData(T::text(T::NoDataTitle), T::text(T::NoDataText));
    m_cancel = true;
    m_noData = true;
}

CancelledRun ctlDataExport::cancelledRun() const
{
    return {T::text(T::ExportAborted), m_written};
}

bool ctlDataExport::finish()
{
    if (m_cancel && m_events)
        m_events->ErrorMessage(T::text(T::ExportAborted));
    return !m_cancel;
}

bool ctlDataExport::Export(const QString &dbName, int32_t chartId, const QString &dteFrom,
                           const QString &dteTo, int16_t dataFormat, int16_t exportFileMethod,
                           bool overwriteFiles, const QString &path, QString &fileName)
{
    clsExportFormat *format = nullptr;
    if (m_formatsLoaded && dataFormat >= 1 && dataFormat <= m_formats.size())
        format = m_formats[dataFormat - 1].get();
    return runExport(format, QStringLiteral("ctlDataExport.Export"), dbName, chartId, dteFrom,
                     dteTo, exportFileMethod, overwriteFiles, path, fileName);
}

bool ctlDataExport::ExportWith(clsFileFormat *format, const QString &location,
                               const QString &dbName, int32_t chartId, const QString &dteFrom,
                               const QString &dteTo, int16_t exportFileMethod,
                               bool overwriteFiles, const QString &path, QString &fileName)
{
    return runExport(format, location, dbName, chartId, dteFrom, dteTo, exportFileMethod,
                     overwriteFiles, path, fileName);
}

template <typename Format>
bool ctlDataExport::runExport(Format *format, const QString &location, const QString &dbName,
                              int32_t chartId, const QString &dteFrom, const QString &dteTo,
                              int16_t exportFileMethod, bool overwriteFiles, const QString &path,
                              QString &fileName)
{
    ErrorScope err(location);
    m_cancel = false;
    m_noData = false;
    m_abortedByHandler = false;
    m_written.clear();
    const BusyScope work(nullptr, [this] { m_cancel = true; });
    if (m_events)
        m_events->StatusMessage(T::text(T::InitialisingExport));

    JetDatabase db;
    JetTable portfolioCharts(db);
    ExportRowReader rows;
    int64_t total = 0;
    const QString folder = withSeparator(path);

    // The selection's SQL: constant text with bound values only.
    const bool ok = err.step(10, [&]() -> RtStatus {
        if (!format)
            return RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange);
        if (RtStatus s = db.open(dbName))
            return s;
        // Charts of our own only; the first condition is written into each statement below.
        // The conditions on the charts come first, those on their bars after them.
        QString where;
        QVariantList values;
        if (chartId >= 0) {
            where += QStringLiteral(" AND c.nChartID = ?");
            values.append(chartId);
        } else if (chartId == BullishPCharts) {
            where += QStringLiteral(" AND c.bBullishPChart <> 0");
        } else if (chartId != AllCharts) {
            // The portfolio and those linked into it, three levels deep.
            const int32_t portfolio = -chartId;
            JetStatement linked(db, u"SELECT DISTINCT LP.nLinkedPortfolioID FROM LinkedPortfolios AS LP "
                                    u"WHERE LP.nPortfolioID = ?1 OR LP.nPortfolioID IN "
                                    u"(SELECT LP2.nLinkedPortfolioID FROM LinkedPortfolios AS LP2 "
                                    u"WHERE LP2.nPortfolioID = ?1 OR LP2.nPortfolioID IN "
                                    u"(SELECT LP3.nLinkedPortfolioID FROM LinkedPortfolios AS LP3 "
                                    u"WHERE LP3.nPortfolioID = ?1))");
            linked.bindInt64(1, portfolio);
            QStringList marks = {QStringLiteral("?")};
            values.append(portfolio);
            while (linked.next()) {
                marks.append(QStringLiteral("?"));
                values.append(qlonglong(linked.columnInt64(0)));
            }
            if (linked.status())
                return linked.status();
            where += QStringLiteral(" AND c.nChartID IN (SELECT PC.nChartID FROM PortfolioCharts AS PC "
                                    "WHERE PC.nPortfolioID IN (%1))").arg(marks.join(u','));
        }
        const QString chartWhere = where;
        const QVariantList chartValues = values;
        QString barWhere;
        QVariantList barValues;
        if (!dteFrom.isEmpty()) {
            barWhere += QStringLiteral(" AND d.dteData >= ?");
            barValues.append(OleDate::fromDate(dateOf(dteFrom)));
        }
        if (!dteTo.isEmpty()) {
            barWhere += QStringLiteral(" AND d.dteData <= ?");
            barValues.append(OleDate::fromDate(dateOf(dteTo)));
        }
        // Day 0 (30 December 1899) was a Saturday: 2 to 6 are Monday to Friday.
        barWhere += QStringLiteral(" AND (((CAST(floor(d.dteData) AS INTEGER) % 7) + 7) % 7) >= 2");
        where += barWhere;
        values += barValues;
        const QString from = QStringLiteral(" FROM Charts AS c JOIN DataDaily AS d ON c.nChartID = d.nChartID");
        JetStatement counting(db, QStringLiteral("SELECT count(*)") + from
                                      + QStringLiteral(" WHERE c.nMSDirID IS NULL") + where);
        if (counting.status())
            return counting.status();
        counting.bindAll(values);
        const bool byDay = exportFileMethod == FilePerDay;
        const QString order = byDay ? QStringLiteral(" ORDER BY d.dteData, c.sCode")
                                    : QStringLiteral(" ORDER BY c.sCode, d.dteData");
        // In code order the charts are walked through the index of their codes and each chart's
        // bars in date order, so the bars need no sort of their own; the engine would pick the
        // index of the MetaStock folders instead and sort every bar: "+" keeps that one out.
        const QString own = byDay ? QStringLiteral(" WHERE c.nMSDirID IS NULL")
                                  : QStringLiteral(" WHERE +c.nMSDirID IS NULL");
        const QString select = QStringLiteral("SELECT c.sChartName, c.sCode, d.nChartID, d.dteData, "
                                              "d.sngOpen, d.sngHigh, d.sngLow, d.sngClose, d.sngVolume")
            + from + own;
        std::vector<ExportRowReader::Part> parts;
        if (!byDay && chartId < 0) {
            if (RtStatus s = partsByCode(db, select, chartWhere, chartValues, barWhere, barValues, order, parts))
                return s;
        } else {
            parts.push_back({select + where + order, values});
        }
        // The rows are read on threads of their own while the count runs here.
        if (RtStatus s = rows.start(dbName, std::move(parts), unscaledPrinter(*format)))
            return s;
        if (!counting.next())
            return counting.status() ? counting.status() : RtError::fromNumber(RtErrorNumber::InvalidProcedureCall);
        total = counting.columnInt64(0);
        return IndexChartTable::open(portfolioCharts);
    });
    if (!ok) {
        m_abortedByHandler = true;
        return false;
    }

    Output out;
    if (total == 0) {
        noData();
        return finish();
    }
    const IndexChartTable indexTable(portfolioCharts);
    int32_t lastIndexChart = -1;
    bool lastIsIndex = false;
    const bool scaled = inCents(*format);
    const bool checkedUnits = volumeUnits(*format) != 0;
    const bool printed = unscaledPrinter(*format) != nullptr;

    const bool looped = writeStep(err, [&] {
        if (exportFileMethod == OneFile)
            openOutput(out, folder + fileName, false, *format);
        int64_t counter = 0;
        QString previousCode;
        QDate previousDate;
        PrintBar bar;
        while (const ExportRowReader::Row *row = rows.next()) {
            ++counter;
            // A chart's bars come together and share its code and name: taken once a chart.
            if (counter == 1 || row->chartId != bar.chartId) {
                bar.name = row->text->name;
                bar.code = row->text->code;
                bar.chartId = row->chartId;
            }
            using Row = ExportRowReader::Row;
            const auto price = [&](float value, uint8_t absent) {
                return (row->nulls & absent) ? std::nullopt : std::optional<float>(value);
            };
            bar.date = row->date;
            bar.open = price(row->open, Row::NoOpen);
            bar.high = price(row->high, Row::NoHigh);
            bar.low = price(row->low, Row::NoLow);
            bar.close = price(row->close, Row::NoClose);
            bar.volume = (row->nulls & Row::NoVolume) ? std::nullopt : std::optional<double>(row->volume);

            const bool newFile = (exportFileMethod == FilePerChart && bar.code != previousCode)
                || (exportFileMethod == FilePerDay && bar.date != previousDate);
            if (newFile) {
                const QString ext = extension(*format);
                fileName = folder
                    + (exportFileMethod == FilePerDay ? bar.date.toString(QStringLiteral("yyyyMMdd"))
                                                      : fileNamePart(bar.code))
                    + u'.' + ext;
                openOutput(out, fileName, !overwriteFiles, *format);
                if (m_cancel)
                    break;
            }
            if (out.isOpen()) {
                bool isIndex = false;
                if (scaled) {
                    if (bar.chartId != lastIndexChart) {
                        lastIndexChart = bar.chartId;
                        lastIsIndex = indexTable(bar.chartId);
                    }
                    isIndex = lastIsIndex;
                }
                if (!checkedUnits && bar.volume) {
                    // The printer reports a volume unit of 0 itself.
                    throw RtException(RtError::fromNumber(RtErrorNumber::DivisionByZero));
                }
                if (printed)
                    out.buffer() += rows.line(row);
                else
                    append(*format, out.buffer(), bar, isIndex);
                out.flushIfFull();
            }
            if (counter % ProgressEvery == 0) {
                if (m_events) {
                    m_events->StatusChanged(float(double(counter) / double(total)));
                    m_events->StatusMessage(T::message(T::ExportProgress,
                                                       {QString::number(counter), QString::number(total)}));
                }
                letEventsRun();
                if (m_cancel)
                    break;
            }
            if (exportFileMethod == FilePerChart)
                previousCode = bar.code;
            previousDate = bar.date;
        }
        if (rows.status())
            throw RtException(*rows.status());
        if (m_cancel)
            out.drop();
        out.close();
    });
    m_written = out.committed();
    if (!looped) {
        m_abortedByHandler = true;
        return false;
    }
    if (!m_cancel && m_events) {
        m_events->StatusChanged(1.0f);
        m_events->StatusMessage(T::text(T::ExportCompleted));
    }
    return finish();
}

bool ctlDataExport::ExportLinkedData(LinkedChartReader &charts, const QString &dteFrom,
                                     const QString &dteTo, int16_t dataFormat,
                                     int16_t exportFileMethod, bool overwriteFiles,
                                     const QString &path, QString &fileName)
{
    ErrorScope err(QStringLiteral("ctlDataExport.ExportLinkedData"));
    m_cancel = false;
    m_noData = false;
    m_written.clear();
    const BusyScope work(nullptr, [this] { m_cancel = true; });
    if (m_events)
        m_events->StatusMessage(T::text(T::InitialisingExport));
    clsExportFormat *format = nullptr;
    QDate start, end;
    if (!err.step(10, [&]() -> RtStatus {
            if (!m_formatsLoaded || dataFormat < 1 || dataFormat > m_formats.size())
                return RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange);
            format = m_formats[dataFormat - 1].get();
            if (!dteFrom.isEmpty())
                start = dateOf(dteFrom);
            if (!dteTo.isEmpty())
                end = dateOf(dteTo);
            return std::nullopt;
        }))
        return false;
    if (charts.atEnd()) {
        noData();
        return finish();
    }

    const QString folder = withSeparator(path);
    Output out;
    QStringList leftOut;   // charts another program held: not written, named at the end
    const bool looped = writeStep(err, [&] {
        leftOut.clear();
        const int32_t total = charts.count();
        if (exportFileMethod == OneFile)
            openOutput(out, folder + fileName, false, *format);
        int32_t counter = 0;
        std::optional<QString> previousCode;   // of the last chart written
        PrintBar bar;
        // One file per date needs every chart's bars first: they are kept, then written by
        // date and code as the database export writes them.
        std::vector<PrintBar> byDay;
        std::vector<LinkedChartReader::Bar> bars;
        for (; !charts.atEnd(); charts.moveNext()) {
            const LinkedChartReader::Chart chart = charts.current();
            // A chart is read before its file is opened: one that could not be read leaves a
            // file of an earlier export as it was.
            bars.clear();
            const bool read
                = charts.readBars(chart, start, end, [&](const LinkedChartReader::Bar &b) { bars.push_back(b); });
            if (!read && !leftOut.contains(chart.code))
                leftOut.append(chart.code);
            if (read && exportFileMethod == FilePerChart && chart.code != previousCode) {
                fileName = folder + fileNamePart(chart.code) + u'.' + format->FilenameExtention();
                openOutput(out, fileName, !overwriteFiles, *format);
                if (m_cancel)
                    break;
            }
            if (read)
                previousCode = chart.code;
            for (const LinkedChartReader::Bar &b : bars) {
                if (!out.isOpen() && exportFileMethod != FilePerDay)
                    break;
                bar.chartId = chart.id;
                bar.code = chart.code;
                bar.name = chart.name;
                bar.date = b.date;
                bar.open = b.open;
                bar.high = b.high;
                bar.low = b.low;
                bar.close = b.close;
                bar.volume = b.volume;
                if (bar.volume && format->volumeUnits() == 0)
                    throw RtException(RtError::fromNumber(RtErrorNumber::DivisionByZero));
                if (exportFileMethod == FilePerDay) {
                    byDay.push_back(bar);
                    continue;
                }
                // No index test here: every chart's prices are scaled when the format says so.
                format->appendLine(out.buffer(), bar, false);
                out.flushIfFull();
            }
            ++counter;
            if (m_events) {
                m_events->StatusChanged(total > 0 ? float(double(counter) / total) : 1.0f);
                m_events->StatusMessage(T::message(T::ExportProgress,
                                                   {QString::number(counter), QString::number(total)}));
            }
            letEventsRun();
            if (m_cancel)
                break;
        }
        if (exportFileMethod == FilePerDay && !m_cancel) {
            std::stable_sort(byDay.begin(), byDay.end(), [](const PrintBar &a, const PrintBar &b) {
                return a.date != b.date ? a.date < b.date : a.code < b.code;
            });
            QDate previousDate;
            for (const PrintBar &b : byDay) {
                if (b.date != previousDate) {
                    previousDate = b.date;
                    fileName = folder + b.date.toString(QStringLiteral("yyyyMMdd")) + u'.'
                        + format->FilenameExtention();
                    openOutput(out, fileName, !overwriteFiles, *format);
                    if (m_cancel)
                        break;
                }
                if (out.isOpen()) {
                    format->appendLine(out.buffer(), b, false);
                    out.flushIfFull();
                }
            }
        }
        // The Cancel is looked at between charts: a chart's own file is whole then, the one
        // file of every chart is not.
        if (m_cancel && exportFileMethod != FilePerChart)
            out.drop();
        out.close();
    });
    m_written = out.committed();
    if (!looped)
        return false;
    if (!m_cancel && m_events) {
        m_events->StatusChanged(1.0f);
        // The completion stays on screen until the user closes it: it names what was not written.
        m_events->StatusMessage(leftOut.isEmpty() ? T::text(T::ExportCompleted)
                                                  : T::text(T::ExportCompletedLeavingOut) + u'\n'
                                                        + HeldCharts::reportText(leftOut));
    }
    return finish();
}
