/*
 * Holds the list of moving averages and the two switches that say whether they are shown. Load
 * reads the switches from the settings and the averages from the database; changes to either are
 * written back at once. Positions given by callers count from 1.
 */
#include "charting/chart/annotations/clsMovingAverageItems.h"

#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/jet/JetTable.h"

namespace S = DBSchema::MovingAverages;

const QString clsMovingAverageItems::kSection = QStringLiteral("MovingAverages");
const QString clsMovingAverageItems::kShowKey = QStringLiteral("Show");
const QString clsMovingAverageItems::kShowRSKey = QStringLiteral("ShowRS");

namespace {

const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// A stored switch as text: "True" and "False" in any case, or a number (0 is False).
std::optional<bool> toBoolean(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(kTrue, Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(kFalse, Qt::CaseInsensitive) == 0)
        return false;
    // Other text has to be a number: "-1" gives true, "0" gives false, and "abc" gives no value,
    // which readSwitch reports.
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

} // namespace

clsMovingAverageItems::clsMovingAverageItems(std::shared_ptr<JetDatabase> db) : m_db(std::move(db)) {}

clsMovingAverage *clsMovingAverageItems::Item(int32_t position) const
{
    if (position < 1 || position > static_cast<int32_t>(m_items.size()))
        return nullptr;
    return m_items[size_t(position - 1)].get();
}

void clsMovingAverageItems::readSwitch(const QString &key, bool &target)
{
    ErrorScope err(QStringLiteral("clsMovingAverageItems.Load"));
    const QString text = General::ReadIni(kSection, key);
    // A switch that has not been stored counts as on. Text that cannot be read is reported and
    // leaves the target as it was.
    if (text.isEmpty()) {
        target = true;
        return;
    }
    if (const std::optional<bool> value = toBoolean(text))
        target = *value;
    else
        err.report(1, RtError::fromNumber(RtErrorNumber::TypeMismatch));
}

void clsMovingAverageItems::Load()
{
    // The switches do not come from the database, so they are read even when there is none.
    readSwitch(kShowKey, m_show);
    readSwitch(kShowRSKey, m_showRS);
    if (!m_db)
        return;
    ErrorScope err(QStringLiteral("clsMovingAverageItems.Load"));
    JetDynaset rs(*m_db);
    if (!err.step(3, [&] { return rs.Open(QStringLiteral("SELECT * FROM MovingAverages")); }))
        return;
    for (; !rs.Eof(); rs.MoveNext()) {
        auto item = std::make_unique<clsMovingAverage>();
        item->Load(rs);
        m_items.push_back(std::move(item));
    }
}

// Takes ownership. The average stays in the list even if storing it fails, and its dirty mark lets
// the next SaveItems try again.
void clsMovingAverageItems::Add(std::unique_ptr<clsMovingAverage> oAvg)
{
    m_items.push_back(std::move(oAvg));
    SaveItems();
}

void clsMovingAverageItems::Delete(int32_t nIndex)
{
    ErrorScope err(QStringLiteral("clsMovingAverageItems.Delete"));
    clsMovingAverage *item = Item(nIndex);
    if (!item) {
        err.report(1, RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
        return;
    }
    // The row goes first: if any step fails, the average stays in the list and matches what is
    // stored. Without a database only the list changes.
    if (m_db) {
        JetTable rs(*m_db);
        if (!err.step(2, [&] { return rs.Open(S::Table); }) || !err.step(2, [&] { return rs.SetIndex(DBSchema::PrimaryKey); })
            || !err.step(3, [&] { return item->Delete(rs); }))
            return;
    }
    // Later averages move down one position, so positions a caller has kept past this one no
    // longer fit.
    m_items.erase(m_items.begin() + (nIndex - 1));
}

void clsMovingAverageItems::SaveItems()
{
    if (!m_db)
        return;
    ErrorScope err(QStringLiteral("clsMovingAverageItems.SaveItems"));
    JetTable rs(*m_db);
    // The primary key has to be selected before the loop, because each average finds its row with
    // Seek on its id.
    if (!err.step(1, [&] { return rs.Open(S::Table); }) || !err.step(1, [&] { return rs.SetIndex(DBSchema::PrimaryKey); }))
        return;
    for (const auto &item : m_items) {
        // Unchanged averages are skipped. The first failure ends the run, and the averages not yet
        // reached stay dirty for the next call.
        if (item->Dirty() && !err.step(2, [&] { return item->Save(rs); }))
            return;
    }
}

void clsMovingAverageItems::setShow(bool value)
{
    m_show = value;
    SaveSettings();
}

void clsMovingAverageItems::setShowRS(bool value)
{
    m_showRS = value;
    SaveSettings();
}

// Writes both switches whichever one changed, in the words toBoolean reads back.
void clsMovingAverageItems::SaveSettings()
{
    General::WriteIni(kSection, kShowKey, m_show ? kTrue : kFalse);
    General::WriteIni(kSection, kShowRSKey, m_showRS ? kTrue : kFalse);
}
