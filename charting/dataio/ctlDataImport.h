#pragma once

#include "charting/dataio/ImportLineStore.h"
#include "charting/formats/clsImportFile.h"
#include "charting/formats/ParsedLine.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

class DataImportEvents;
class ctlDataExport;
class QFile;
class ErrorScope;
class clsFileFormat;

// The engine that reads price files into the program database and keeps the list of file
// formats: slot 1 the built-in format, then the definition files of DataFormats\Import,
// DataFormats\Export and DataFormats. A format id is a slot number and holds until the list is
// built again. Progress, warnings and errors go to the host's DataImportEvents.
class ctlDataImport
{
public:
    using FormatPtr = std::shared_ptr<clsFileFormat>;
    static constexpr int MaxFormats = 1000;

    ctlDataImport();
    ~ctlDataImport();
    ctlDataImport(const ctlDataImport &) = delete;
    ctlDataImport &operator=(const ctlDataImport &) = delete;

    void setEvents(DataImportEvents *events) { m_events = events; }   // not owned
    // Asked when a data file cannot be opened (Abort, Retry, Ignore); Ignore without one.
    void setOpenFailureHandler(clsImportFile::OpenFailureHandler handler);

    // The format list.
    void LoadFormats(const QString &cvnPath);   // the program folder followed by a separator
    QList<FormatPtr> GetFileFormats();
    FormatPtr CreateNewFormat();
    int32_t SaveNewFormat(const FormatPtr &format);
    void DeleteFormat(const QString &path);
    QString GetFilenameExtention(int16_t dataFormat);
    QString GetFormatFileName(int32_t formatId);
    int32_t GetFormatID(const QString &fileName);
    int formatCount() const { return int(m_formats.size()); }

    // Members kept for the interface's sake: they do nothing.
    void GetImportDataFormats() {}
    void GetExportDataFormats() {}
    QString GetImportFormatFileName(int32_t) { return {}; }
    int32_t GetImportFormatID(const QString &) { return 0; }
    QString FileNameFilter() const { return QStringLiteral("*.CVD"); }
    QStringList GetExportFileMethods() const;   // the export control's three method texts
    // The export control's Export printing through this control's formats; its events come
    // through this control's and Cancel stops it too.
    bool Export(const QString &dbName, int32_t chartId, const QString &dteFrom,
                const QString &dteTo, int16_t dataFormat, int16_t exportFileMethod,
                bool overwriteFiles, const QString &path, QString &fileName);

    // One price line in a fixed layout 1 to 10 (not a format id); any other layout writes an
    // empty line. An absent value leaves its field empty. False when writing failed.
    bool PrintLine(QIODevice &out, int16_t dataFormat, const QString &code, QDate date,
                   const std::optional<QString> &chartName, std::optional<float> open,
                   std::optional<float> high, std::optional<float> low,
                   std::optional<float> close, std::optional<double> volume);

    // The import run. The files are the caller's, their paths set; they are read in order.
    bool ImportNew(const QString &dbName, const QList<clsImportFile *> &files,
                   int16_t importFormat, bool recordFileDate, int32_t &recordsEffected);
    bool Import(const QString &dbName, const QList<clsImportFile *> &files);
    // Imports every file of a folder with the extension in the built-in format, each copied
    // first when asked, and deletes the files unless the run was cancelled.
    void BeginAustralianImport(const QString &dbName, const QString &dir, const QString &fileExt,
                               float processStart, float processWeighting, bool autoBackup,
                               int16_t exportFormat, const QString &exportDir);
    void Cancel();
    bool isCancelled() const { return m_cancel; }
    QDate GetMinDate() const { return m_minDate; }
    QDate GetMaxDate() const { return m_maxDate; }

    // The settings key that lets lines dated after today in (kept under the older name).
    static bool readIgnoreFutureDates();

private:
    void AddFormatInPath(const QString &folder);
    bool validId(int32_t id, const QString &location);
    void CountLines();
    void ProcessFiles(const QString &dbName, float processStart, float processWeighting,
                      bool autoBackup, int16_t formatId, int32_t &records,
                      int16_t backupFormat, const QString &backupFolder);
    void SetupFiles(const QString &dir, const QString &fileExt);
    // The backup copy of a file, with the backup format's header; false: the run is to end.
    bool openBackup(QFile &copy, clsImportFile &file, int16_t backupFormat,
                    const QString &backupFolder);
    void StoreImportLine(ImportLineStore &store, clsImportFile &file, clsFileFormat &format,
                         int16_t formatId, int32_t &records);
    // The outcome of stored lines: each stored bar is counted, the date of each accepted line
    // recorded, and each failed line reported.
    struct QueuedLines;
    void takeOutcome(QueuedLines &lines, ImportLineStore::Written &written,
                     int32_t &records);
    // Takes the outcome of the lines the store's writing thread has stored, and of the commits
    // after them; with wait, of all it was handed. False when a commit failed and the run is
    // to end.
    bool settle(ImportLineStore &store, int32_t &records, bool wait = true);
    // After a commit failed: the run's error window decides; false when the run is to end. The
    // records counter loses the bars of lines given up.
    bool commitAgain(ImportLineStore &store, const RtStatus &failure, int32_t &records, int line, bool flush);
    // settle, then the queued lines stored at once; false as settle.
    bool writeQueued(ImportLineStore &store, int32_t &records);
    void reportStoreFailure(const QString &lineText, const QString &code, const RtError &error);
    void AddFileDate(QDate date);
    void ClearFileDates();
    void raiseLineMessage(bool warning, const QString &text);
    void letEventsRun();

    DataImportEvents *m_events = nullptr;
    clsImportFile::OpenFailureHandler m_onOpenFailure;
    QList<FormatPtr> m_formats;
    bool m_formatsLoaded = false;
    QString m_programPath;
    QList<clsImportFile *> m_files;
    std::vector<std::unique_ptr<clsImportFile>> m_folderFiles;   // SetupFiles' own
    int32_t m_totalLines = 0;
    bool m_cancel = false;
    ctlDataExport *m_runningExport = nullptr;
    bool m_recordDates = false;
    bool m_ignoreFutureDates = false;
    QDate m_today;
    QDate m_minDate;
    QDate m_maxDate;
    // Accepted lines waiting for the store: each line's text and code for a failure, its date.
    // The texts follow one another in one string, so that a line's text costs no room of its
    // own and the file's line keeps its room for the next.
    struct QueuedLines
    {
        struct Line
        {
            qsizetype textEnd;
            QString code;
            QDate date;
        };
        std::vector<Line> lines;
        QString texts;

        void add(QStringView text, const QString &code, QDate date);
        void removeLast();
        QStringView text(size_t k) const;
        bool empty() const { return lines.empty(); }
        // Keeps the room.
        void clear();
    };
    QueuedLines m_queuedLines;   // as the store's queue
    QueuedLines m_spareLines;    // an emptied queue kept for its room
    std::deque<QueuedLines> m_handedLines;   // as each handing to its writing thread
    ErrorScope *m_runErrors = nullptr;       // the file loop's, for a failed commit
    bool m_commitAborted = false;
    // The line being stored, its texts' room kept from line to line; and the code and name
    // of the last line queued, which the following lines of that chart share.
    ParsedLine m_parsed;
    QString m_lastCode;
    QString m_lastName;
};
