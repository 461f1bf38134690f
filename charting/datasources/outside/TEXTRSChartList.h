#pragma once

#include "charting/datasources/IRSChart.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class JetDatabase;
class JetTable;
class TEXTChartInfo;

// The charts of the text-file source: every file of one folder and of its non-hidden
// sub-folders (the root for all charts), or the one file of a hard record. Each file steps
// onto its own Charts row (its hard record), created the first time.
class TEXTRSChartList : public IRSChart
{
public:
    TEXTRSChartList();
    ~TEXTRSChartList() override;

    void Initialise(const std::shared_ptr<JetDatabase> &db, const QString &sourceName, const QString &rootFolder,
                    const QString &formatName, const Variant &portfolioId, int32_t chartId);

    int32_t DirectDataSource() override;
    bool IsEOF() override;
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {}, const Variant &key3 = {},
              const Variant &key4 = {}, const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    float GetStatus() override;
    bool IsHardRecord() override;
    void MoveFirst() override;
    void MoveNext() override;
    int32_t RecordCount() override;
    void SetValid() override;
    std::shared_ptr<IChartInfo> GetChartInfoObject() override;

    // The code a data file shows: its name, cut before the first "." unless the format's
    // file-name value keeps the extension.
    static QString GetCode(const QString &fileName, bool includesExtension);
    // The file's path with the root folder's text cut from its front (compared without case).
    static QString GetShortenedFilePath(const QString &rootFolder, const QString &filePath);

private:
    bool SetupFolders(const QString &folder);
    void SetupFileList();
    void MoveNextFile();
    bool findHardRecord();
    bool CreateHardRecord();
    void standOnHardRecord();
    bool ensureHardRecord();

    std::shared_ptr<JetDatabase> m_db;
    std::unique_ptr<JetTable> m_hard;
    std::unique_ptr<JetTable> m_ids;
    JetTable *m_row = nullptr;
    QString m_root;
    QString m_sourceName;
    bool m_setUp = false;
    bool m_oneChart = false;
    bool m_codeIncludesExtension = false;
    std::shared_ptr<TEXTChartInfo> m_chartInfo;
    QStringList m_folders;
    int32_t m_folderIndex = 0;
    QString m_currentFile;
    int32_t m_position = 0;
    int32_t m_recordCount = 0;
    int32_t m_progress = 0;
    QStringList m_names;
};
