#pragma once

#include "charting/datasources/IRSPortfolio.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class ITC2000Server;
class JetDatabase;
class JetTable;

// The chart lists of TC2000 as portfolios, named with their list type, filtered by the types
// the user includes, and each bound by that name to a Portfolio row of source 2 (its hard
// record), made when a caller asks for its own id or edits it.
class TCRSPortfolioList : public IRSPortfolio
{
public:
    TCRSPortfolioList();
    ~TCRSPortfolioList() override;

    // Server and database errors are left to the caller.
    void Initialise(const std::shared_ptr<JetDatabase> &db, const QString &sourceName,
                    const std::shared_ptr<ITC2000Server> &server);

    void AddNew() override {}
    Variant CanBeComposite() override { return Variant(false); }
    int32_t DirectDataSource() override;
    void Edit() override;
    bool IsEOF() override { return m_position > m_names.size(); }
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {}, const Variant &key3 = {},
              const Variant &key4 = {}, const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    bool IsEditable() override { return false; }
    bool IsHardRecord() override { return m_hardRecord; }
    bool IsNameEditable() override { return false; }
    bool IsPortfolio(int32_t) override { return false; }
    void MoveFirst() override;
    void MoveNext() override;
    int32_t RecordCount() override { return int32_t(m_names.size()); }
    void SetData(int32_t field, const Variant &value) override;
    void SetValid() override;
    void Update() override;

    // A list's id as callers see it is its position + 1: id 1 stands for every chart, so the
    // first list must not have it. Hard records bind by name, so no stored id changes.
    static constexpr int32_t kIdOffset = 1;

    // A list's name followed by " (type text)" when its type has a text.
    static QString PortfolioName(const QString &listName, int32_t listType);

private:
    bool IsValid(int32_t position);
    void MoveNextValid();
    bool IsDuplicate();
    bool findHardRecord();
    bool CreateHardRecord();
    QString currentName() const;

    std::shared_ptr<JetDatabase> m_db;
    std::unique_ptr<JetTable> m_portfolios;
    std::unique_ptr<JetTable> m_types;
    std::shared_ptr<ITC2000Server> m_server;
    QStringList m_names;   // index i + 1 of the server's arrays
    QList<int32_t> m_listTypes;
    int32_t m_position = 1;
    bool m_hardRecord = false;
    QString m_sourceName;
};
