/*
 * Walks the price records of one MetaStock security and notes impossible or suspicious values.
 * CheckSecurity opens the folder, CheckRecords finds the security and steps through its records,
 * and CheckRecord tests the one the reader stands on. Findings go through AddResult into lists
 * that nothing here clears, so those of successive calls add up.
 */
#include "downloader/quotefiles/CPriceDataTest.h"

#include "platform/metastock/MetaStockErrors.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QDate>
#include <QLocale>

QString FormatDateLocale(int yyyymmdd)
{
    if (yyyymmdd == 0)
        return {};
    // 20240305 splits into 2024, 3 and 5; digits that form no calendar day, such as 20240231, are
    // shown as they stand.
    const QDate date(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : QString::number(yyyymmdd);
}

bool CPriceDataTest::CheckSecurity(const QString &folder, const QString &symbol, QString *errorText,
                                   const QString &dataPath)
{
    m_folder = folder;
    const int32_t opened = m_reader.OpenDirectory(folder);
    if (opened < 0) {
        if (errorText)
            *errorText = MetaStockErrorText(opened);
        return false;
    }
    return CheckRecords(symbol, dataPath);
}

// Relies on CheckSecurity having opened the folder in m_reader; an empty symbol counts as success
// with nothing checked.
bool CPriceDataTest::CheckRecords(const QString &symbol, const QString &dataPath)
{
    if (symbol.isEmpty())
        return true;
    if ((dataPath.isEmpty() ? m_reader.FindSecurity(symbol) : m_reader.FindSecurityByPath(dataPath)) < 0)
        return false;
    m_symbol = symbol;
    int counter = 1;
    int left = m_reader.GetRecordsLeft();
    while (left > 0) {
        // A record that cannot be read ends the check of this security instead of looping on it.
        if (m_reader.ReadNextRecord() < 0 || m_reader.GetDate() == -1)
            break;
        // Taken after the read, so the last record is still checked when this reaches 0.
        left = m_reader.GetRecordsLeft();
        CheckRecord(TextHelpers::IntToText(counter));
        ++counter;
    }
    m_reader.CloseDirectory();
    return true;
}

// Returns true whatever it finds; findings show only in the lists.
bool CPriceDataTest::CheckRecord(const QString &recordNumber)
{
    const float open = m_reader.GetOpen(), high = m_reader.GetHigh(), low = m_reader.GetLow(),
                close = m_reader.GetClose(), volume = m_reader.GetVolume();
    const int day = m_reader.GetDate();
    const QString date = FormatDateLocale(day);
    const QString name = m_symbol + QStringLiteral(" (") + m_folder + u')';
    auto add = [&](int number, const char *text, unsigned kind) {
        AddResult({name, QStringLiteral("Error: ") + QString::number(number) + QStringLiteral(", Record #") + recordNumber
                             + QString::fromLatin1(text) + date, kind, day});
    };
    // The tests are independent: high 10, low 12 and close 11 give 1001, 1002 and 1003 for one
    // record.
    if (low > high)
        add(1001, ": Low price greater than High price. Date: ", Error);
    if (high < close)
        add(1002, ": High price less than Close price. Date: ", Error);
    if (low > close)
        add(1003, ": Low price greater than Close price. Date: ", Error);
    // Both volume findings carry number 1004; only the kind tells them apart.
    if (volume < 0)
        add(1004, ": Volume price less than zero. Date: ", Error);
    else if (volume == 0)
        add(1004, ": Volume is zero. Date: ", Warning);
    if (open == 0)
        add(1005, ": Open price is zero. Date: ", Error);
    if (high == 0)
        add(1006, ": High price is zero. Date: ", Error);
    if (low == 0)
        add(1007, ": Low price is zero. Date: ", Error);
    if (close == 0)
        add(1008, ": Close price is zero. Date: ", Error);
    return true;
}

void CPriceDataTest::AddResult(const TestResult &result)
{
    // The four lists run parallel: one index is one finding, so they must grow together.
    m_names.append(result.name);
    m_messages.append(result.message);
    m_kinds.append(result.kind);
    m_dates.append(result.date);
}
