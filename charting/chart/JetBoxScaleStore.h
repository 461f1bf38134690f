#pragma once

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/clsBoxSetting.h"

class JetTable;

// The box scale's tables in the program database file. Each call opens the file, works and
// closes it; every value is bound; writes that belong together run in one transaction.
class JetBoxScaleStore : public BoxScaleStore
{
public:
    explicit JetBoxScaleStore(QString databasePath) : m_path(std::move(databasePath)) {}

    RtStatus readGridPaper(int32_t id, std::optional<GridPaperRecord> &row) override;
    RtStatus readIncrements(int32_t id, std::vector<GridIncrementRecord> &rows) override;
    RtStatus readGridPapers(std::vector<GridPaperRecord> &rows) override;
    RtStatus readOptions(const QStringList &columns, QVariantList &values) override;
    RtStatus gridPaperNameExists(const QString &name, int32_t excludingId, bool &exists) override;
    RtStatus saveGridPaper(int32_t &id, const QString &name, std::optional<double> logValue,
                           const std::vector<GridIncrementRecord> &rows) override;
    RtStatus deleteGridPaper(int32_t id) override;

    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// A table recordset's current row as a box setting reads and writes it (writes go to the
// edit buffer; the caller updates).
class JetBoxSettingRow : public BoxSettingRow
{
public:
    explicit JetBoxSettingRow(JetTable &table) : m_table(table) {}
    QVariant value(const QString &column) const override;
    void setValue(const QString &column, const QVariant &value) override;
    const RtStatus &status() const { return m_status; }   // the first write error, if any

private:
    JetTable &m_table;
    RtStatus m_status;
};
