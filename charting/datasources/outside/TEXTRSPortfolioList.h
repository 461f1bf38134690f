#pragma once

#include "charting/datasources/IRSPortfolio.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class JetDatabase;
class JetTable;

// The folders of the text-file source as portfolios: the root folder, then every non-hidden
// folder below it, depth first. Each folder the cursor stands on has its Portfolio row (its
// hard record), keyed by source 4 and the first 200 characters of its path.
class TEXTRSPortfolioList : public IRSPortfolio
{
public:
    TEXTRSPortfolioList();
    ~TEXTRSPortfolioList() override;

    void Initialise(const std::shared_ptr<JetDatabase> &db, const QString &sourceName, const QString &rootPath);

    void AddNew() override {}
    Variant CanBeComposite() override { return Variant(false); }
    int32_t DirectDataSource() override;
    void Edit() override;
    bool IsEOF() override;
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {}, const Variant &key3 = {},
              const Variant &key4 = {}, const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    bool IsEditable() override { return false; }
    bool IsHardRecord() override { return m_hardRecord; }
    bool IsNameEditable() override { return false; }
    bool IsPortfolio(int32_t) override { return false; }
    void MoveFirst() override;
    void MoveNext() override;
    int32_t RecordCount() override;
    void SetData(int32_t field, const Variant &value) override;
    void SetValid() override;
    void Update() override;

    // The name a folder shows: its path below the root, folders joined by ", ".
    static QString GetPortfolioName(const QString &rootPath, const QString &path);
    // Databases before the whole-path upgrade kept only this much of a folder's path; such rows
    // are found by it and rewritten whole.
    static constexpr int CutPathLength = 200;

private:
    void standOnEntry();
    bool findHardRecord();
    bool CreateHardRecord();
    // Whether a stored path of the cut length stands for a longer folder's cut path.
    bool isCutRow(const QString &stored) const;

    std::shared_ptr<JetDatabase> m_db;
    std::unique_ptr<JetTable> m_table;
    QString m_root;
    QString m_sourceName;
    QStringList m_folders;
    int32_t m_position = 0;
    bool m_hardRecord = false;
};
