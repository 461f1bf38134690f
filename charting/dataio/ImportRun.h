#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ImportRunHost;
class ImportSelection;
class clsImportFile;
class ctlDataImport;

// The options an import run reads.
struct ImportRunOptions
{
    bool deleteImportFile = false;
    bool autoCalcBullishP = false;
    int16_t bpFrequency = 0;
    int16_t bpDOW = 0;
    int16_t bpDOM = 0;
};

// One import of the whole selection: archives expanded into the scratch folder TempZip, the
// files listed in the import window and handed with one format to the import control; then
// the refresh of the charts, the removal of archives imported cleanly, the totals and the
// automatic bullish-percent update.
class ImportRun
{
public:
    ImportRun(ctlDataImport &control, ImportSelection &selection, ImportRunHost &host);
    ~ImportRun();

    void Begin(int16_t formatId, const QString &programFolder, const QString &databasePath,
               const ImportRunOptions &options);

    // The steps, in the order Begin takes them.
    void SetupProcessFiles(const QString &scratchFolder);
    void SetupDisplay();
    void DeleteImportedFiles(const QString &scratchFolder);
    // Removes the folder with everything in it; failures are passed over.
    static void ClearFolder(const QString &folder);
    // The period of the automatic update: from the first imported date, or the day after the
    // last update when that is earlier, to the last imported date; none without both dates.
    static std::optional<std::pair<QDate, QDate>> autoCalcPeriod(QDate minDate, QDate maxDate,
                                                                 const QString &lastAutoCalc);

    const QList<clsImportFile *> &importFiles() const { return m_importFiles; }
    int32_t records() const { return m_records; }

private:
    void AddZipFiles(const QString &archive, int position, const QString &scratchFolder);
    void autoCalcBullishP(const ImportRunOptions &options);

    ctlDataImport &m_control;
    ImportSelection &m_selection;
    ImportRunHost &m_host;
    std::vector<std::unique_ptr<clsImportFile>> m_owned;
    QList<clsImportFile *> m_importFiles;
    // Positions of the archives that gave at least one file to import; only those may go.
    QSet<int> m_filledArchives;
    int32_t m_records = 0;
};
