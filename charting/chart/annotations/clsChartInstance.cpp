/*
 * Finds, and on request adds, the ChartInstance row that matches the key parts the caller has
 * filled in. Initialise must have opened the table on its index before GetChartInstanceID can
 * answer anything but 0. The answer 0 has several causes, so m_failed tells a database error from
 * a key that is incomplete or has no row.
 */
#include "charting/chart/annotations/clsChartInstance.h"

#include "charting/chart/clsBoxSetting.h"
#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"

#include <QScopeGuard>

namespace S = DBSchema::ChartInstance;

void clsChartInstance::Initialise(JetDatabase &rdb)
{
    ErrorScope err(QStringLiteral("clsChartInstance.Initialise"));
    m_db = &rdb;
    m_table = std::make_unique<JetTable>(rdb);
    if (!err.step(1, [&] { return m_table->Open(S::Table); }))
        return;
    if (!err.step(2, [&] { return m_table->SetIndex(S::Lookup); }))
        return;
    // The setter turns 0 into 1, so the series starts at 1.
    setDataSeries(0);
}

void clsChartInstance::Clear()
{
    vChartID = QVariant();
    oBoxSetting = nullptr;
    vReversalBoxes = QVariant();
    vRSChartID = QVariant();
    vRSRatioMultiplier = QVariant();
}

int32_t clsChartInstance::GetChartInstanceID(bool vbCreate)
{
    int32_t result = 0;
    m_failed = false;
    // These early exits come before the guard below is set up, so they answer 0 with m_failed
    // still false.
    if (vChartID.isNull() || oBoxSetting == nullptr || vReversalBoxes.isNull())
        return 0;
    if (!m_table || !m_table->isOpen())
        return 0;
    ErrorScope err(QStringLiteral("clsChartInstance.GetChartInstanceID"));
    int32_t gridPaperId = 0, boxValue = 0, logValue = 0;
    oBoxSetting->GetRawDefaultedSettings(gridPaperId, boxValue, logValue);

    const auto optional = [](const QVariant &v) { return v.isNull() ? QVariant() : QVariant(v.toLongLong()); };
    // The values stand in the order the index is sought by, and the first seven also match the
    // column list used for a new row.
    const QVariantList key{optional(vChartID), gridPaperId, boxValue, logValue, optional(vReversalBoxes),
                           optional(vRSChartID), optional(vRSRatioMultiplier), m_dataSeries};
    // Any error met, even one the user let pass, leaves no row to key lines to.
    const auto failed = qScopeGuard([&] { m_failed = err.failed(); });
    if (!err.step(4, [&] { return m_table->Seek(key); }) || err.failed())
        return result;
    if (!m_table->NoMatch())
        return m_table->value(S::nChartInstanceID).toInt();
    if (!vbCreate)
        return 0;

    if (!err.step(7, [&] { return m_table->AddNew(); }))
        return result;
    const QStringList columns{S::nChartID, S::nBoxGridPaperID, S::nBoxValue, S::nBoxLogValue,
                              S::nReversalBoxes, S::nRSChartID, S::nRSRatioMultiplier};
    // Pairs the seven columns with the first seven key values by position; a change to one list
    // needs the same change in the other. The data series, the eighth value, is written
    // separately.
    for (int i = 0; i < columns.size(); ++i) {
        if (!err.step(8, [&] { return m_table->setValue(columns.at(i), key.at(i)); }) || err.failed()) {
            m_table->CancelUpdate();
            return result;
        }
    }
    if (!err.step(9, [&] { return m_table->setValue(S::nDataSeries, int(uint8_t(m_dataSeries))); }) || err.failed()) {
        m_table->CancelUpdate();
        return result;
    }
    // The id is read while the new row is still pending, but it becomes the result only after
    // Update succeeds.
    const int32_t newId = m_table->value(S::nChartInstanceID).toInt();
    if (!err.step(10, [&] { return m_table->Update(); }) || err.failed()) {
        m_table->CancelUpdate();
        return result;
    }
    result = newId;
    return result;
}
