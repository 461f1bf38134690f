#pragma once

#include "downloader/quotefiles/CMetaStockReader.h"

#include <QList>
#include <QString>
#include <QStringList>

// One finding of the price-data test.
struct TestResult
{
    QString name;
    QString message;
    unsigned kind = 0;   // 0 error, 1 warning
    int date = 0;        // the record's date (yyyymmdd); 0 when it has none
};

// Checks the price records of MetaStock securities for impossible values and collects what it
// finds; nothing in the files is changed.
class CPriceDataTest
{
public:
    enum Kind : unsigned { Error = 0, Warning = 1 };

    CPriceDataTest() = default;
    virtual ~CPriceDataTest() = default;

    // False when the folder could not be opened (errorText says why) or the symbol is not in it.
    // With a data path that one security of the symbol is checked (a symbol may be stored in
    // several periodicities), else the first.
    bool CheckSecurity(const QString &folder, const QString &symbol, QString *errorText = nullptr,
                       const QString &dataPath = QString());
    bool CheckRecords(const QString &symbol, const QString &dataPath = QString());
    bool CheckRecord(const QString &recordNumber);
    void AddResult(const TestResult &result);
    bool HasResults() const { return !m_names.isEmpty(); }

    QStringList m_names;
    QStringList m_messages;
    QList<unsigned> m_kinds;
    QList<int> m_dates;

private:
    QString m_symbol;
    QString m_folder;
    CMetaStockReader m_reader;
};

// A date YYYYMMDD in the user's short date format; empty for 0.
QString FormatDateLocale(int yyyymmdd);
