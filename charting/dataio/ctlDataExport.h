#pragma once

#include "charting/core/CancelledRun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class DataExportEvents;
class ErrorScope;
class LinkedChartReader;
class clsExportFormat;
class clsFileFormat;

// Writes stored price bars to text files in one of the user's formats: one file, one file per
// date or one file per chart. Its format list is built from the same folders in the same order
// as the import control's, so a format id names the same format in both.
class ctlDataExport
{
public:
    enum FileMethod : int16_t { OneFile = 1, FilePerDay = 2, FilePerChart = 3 };
    // Selection codes of Export besides a chart id (0 or more) and minus a portfolio id.
    static constexpr int32_t AllCharts = -1;
    static constexpr int32_t BullishPCharts = -1000000;
    static constexpr int MaxFormats = 1000;

    ctlDataExport();
    ~ctlDataExport();
    ctlDataExport(const ctlDataExport &) = delete;
    ctlDataExport &operator=(const ctlDataExport &) = delete;

    void setEvents(DataExportEvents *events) { m_events = events; }   // not owned

    void Cancel() { m_cancel = true; }
    void LoadFormats(const QString &cvnPath);
    QStringList GetExportDataFormats() const;     // item k - 1 belongs to format id k
    QStringList GetExportFileMethods() const;     // item k - 1 belongs to method k
    QString GetFilenameExtention(int16_t dataFormat);
    int formatCount() const { return int(m_formats.size()); }

    // Dates are texts in the user's locale; an empty one leaves that end open. fileName: for
    // method 1 the one file's name; for methods 2 and 3 it receives each file's full path.
    bool Export(const QString &dbName, int32_t chartId, const QString &dteFrom,
                const QString &dteTo, int16_t dataFormat, int16_t exportFileMethod,
                bool overwriteFiles, const QString &path, QString &fileName);
    // The same run printing through a format of the import control's list (nullptr: an id
    // outside that list), its errors reported under the location given.
    bool ExportWith(clsFileFormat *format, const QString &location, const QString &dbName,
                    int32_t chartId, const QString &dteFrom, const QString &dteTo,
                    int16_t exportFileMethod, bool overwriteFiles, const QString &path,
                    QString &fileName);
    // True when the last run ended at once, on the error handler's Abort or on an output file
    // that could not be written (no "Export Aborted!").
    bool abortedByHandler() const { return m_abortedByHandler; }
    // True when the last run ended on the user's Cancel (its button, or Cancel to the overwrite
    // question); a run that found no data counts as cancelled without it.
    bool cancelledByUser() const { return m_cancel && !m_noData; }
    // What the last run, cancelled, tells: "Export Aborted!" and the files it wrote before the
    // Cancel, each whole; the file it was writing then is left as it was.
    CancelledRun cancelledRun() const;

    // The charts of a list read one by one through the data facade, from any source.
    bool ExportLinkedData(LinkedChartReader &charts, const QString &dteFrom, const QString &dteTo,
                          int16_t dataFormat, int16_t exportFileMethod, bool overwriteFiles,
                          const QString &path, QString &fileName);

private:
    class Output;
    struct WriteFailure;

    void AddFormatInPath(const QString &folder);
    template <typename Format>
    bool runExport(Format *format, const QString &location, const QString &dbName,
                   int32_t chartId, const QString &dteFrom, const QString &dteTo,
                   int16_t exportFileMethod, bool overwriteFiles, const QString &path,
                   QString &fileName);
    template <typename Format>
    bool openOutput(Output &out, const QString &file, bool ask, Format &format);
    // The step that writes the output files: one that cannot be written ends the run with a
    // plain message naming it and the system's reason; false then, as on the handler's Abort.
    template <typename Step>
    bool writeStep(ErrorScope &err, Step &&step);
    void noData();
    bool finish();

    DataExportEvents *m_events = nullptr;
    QList<std::shared_ptr<clsExportFormat>> m_formats;
    bool m_formatsLoaded = false;
    bool m_cancel = false;
    bool m_noData = false;
    bool m_abortedByHandler = false;
    QStringList m_written;   // the files the last run put in their places
};
