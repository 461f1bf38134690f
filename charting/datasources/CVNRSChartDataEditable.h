/*
 * Declares the editable DataDaily cursor, which holds one table open on a shared database.
 */
#pragma once

#include "charting/datasources/IRSChartDataEditable.h"

#include <memory>

class JetDatabase;
class JetTable;

// Keyed, editable access to the rows of DataDaily, for the price-data editor.
class CVNRSChartDataEditable : public IRSChartDataEditable
{
public:
    // Constructor and destructor are defined in the .cpp, because destroying m_table needs the
    // complete JetTable type.
    CVNRSChartDataEditable();
    ~CVNRSChartDataEditable() override;

    void Initialise(std::shared_ptr<JetDatabase> db);

    void AddNew() override;
    void Delete() override;
    void Edit() override;
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {},
              const Variant &key3 = {}, const Variant &key4 = {},
              const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    void SetData(int32_t field, const Variant &value) override;
    void Update() override;
    void SetIndex(const QString &indexName) override;

private:
    // Declared before m_table so that destruction, which runs in reverse order, closes the table
    // while its database still exists.
    std::shared_ptr<JetDatabase> m_db;
    std::unique_ptr<JetTable> m_table;
};
