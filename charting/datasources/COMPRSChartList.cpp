/*
 * Walks two chart lists as one, the own charts first and the outside charts after them. Initialise
 * picks both lists and sets m_current to the side being read; the other methods pass their calls
 * to that side, and MoveNext crosses over when the own list ends. Soft ids from the outside list
 * are raised by CompositeOffset on the way out and lowered again on the way in, so ids of the two
 * sides do not collide.
 */
#include "charting/datasources/COMPRSChartList.h"

#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/EmptyLists.h"
#include "charting/datasources/IDirectDataSource.h"

using DataSourceIds::CompositeOffset;

void COMPRSChartList::Initialise(IDirectDataSource &ownSource, IDirectDataSource &outsideSource,
                                 const ForeignListMaker &foreignList, const Variant &portfolioId,
                                 const Variant &chartId, const QString &chartCode,
                                 const Variant &topLevelOnly)
{
    // A chart id takes precedence over the portfolio. Id 10,000,007 looks up chart 7 outside and
    // leaves the own side empty; id 7 does the reverse.
    if (!chartId.isEmpty()) {
        const int32_t id = chartId.toInt32();
        // Chart id 0 names no own chart, so the own source's list for it is an empty side.
        if (id >= CompositeOffset) {
            m_own = ownSource.GetChartsFromChartID(0, QString());
            m_outside = outsideSource.GetChartsFromChartID(id - CompositeOffset, chartCode);
        } else {
            m_own = ownSource.GetChartsFromChartID(id, chartCode);
            m_outside = ownSource.GetChartsFromChartID(0, QString());
        }
    } else {
        m_own = ownSource.GetCharts(portfolioId, topLevelOnly);
        if (portfolioId.isMissing()) {
            m_outside = outsideSource.GetCharts(portfolioId, topLevelOnly);
        } else {
            int32_t id = portfolioId.toInt32();
            const bool outsidePortfolio = id >= CompositeOffset;
            if (outsidePortfolio)
                id -= CompositeOffset;
            // Portfolio 10,000,003 asks the outside source for its portfolio 3. An own portfolio 3
            // goes through foreignList instead, because that number would mean a different
            // portfolio in the outside source.
            if (!outsidePortfolio && id != DataSourceIds::AllChartsPortfolio && foreignList)
                m_outside = foreignList(Variant(id), topLevelOnly);
            else
                m_outside = outsideSource.GetCharts(Variant(id), topLevelOnly);
        }
    }
    // From here on neither side is null, so the other methods can use both without testing them.
    if (!m_own)
        m_own = std::make_unique<EmptyChartList>();
    if (!m_outside)
        m_outside = std::make_unique<EmptyChartList>();
    m_current = m_own->IsEOF() ? m_outside.get() : m_own.get();
    m_ownCount = m_own->RecordCount();
    m_outsideCount = m_outside->RecordCount();
}

int32_t COMPRSChartList::DirectDataSource()
{
    return m_current ? m_current->DirectDataSource() : 0;
}

bool COMPRSChartList::IsEOF()
{
    // The end of the own list is not the end of the whole: MoveNext has then already moved on to
    // the outside side.
    return !m_current || (onOutside() && m_outside->IsEOF());
}

bool COMPRSChartList::Find(const QString &comparison, const Variant &key1, const Variant &key2,
                           const Variant &key3, const Variant &key4, const Variant &key5)
{
    if (!m_current)
        return false;
    // Works on a copy, because reduceOutsideKey changes the key it is given. Its answer selects
    // the side, and the cursor stays there even when nothing is found.
    Variant key = key1;
    m_current = DataSourceIds::reduceOutsideKey(key) ? m_outside.get() : m_own.get();
    return m_current->Find(comparison, key, key2, key3, key4, key5);
}

Variant COMPRSChartList::GetData(int32_t field)
{
    if (!m_current)
        return {};
    Variant value = m_current->GetData(field);
    if (field == ChartField::SoftId && onOutside() && value.isNumeric())
        return Variant(static_cast<int32_t>(value.toInt32() + CompositeOffset));
    return value;
}

// Weighs each side by its record count from Initialise. With 100 own and 300 outside records,
// halfway through the outside list gives (0.5 * 300 + 100) / 400 = 0.625. An empty list answers 0,
// which also avoids dividing by zero.
float COMPRSChartList::GetStatus()
{
    const double total = double(m_ownCount) + double(m_outsideCount);
    if (!m_current || total <= 0)
        return 0.0f;
    double value;
    if (onOutside())
        value = double(m_outside->GetStatus()) * m_outsideCount + m_ownCount;
    else
        value = double(m_own->GetStatus()) * m_ownCount;
    const float status = static_cast<float>(value / total);
    return status > 1.0f ? 1.0f : status;
}

bool COMPRSChartList::IsHardRecord()
{
    return m_current && m_current->IsHardRecord();
}

// Starts on the outside side only when there are no own records.
void COMPRSChartList::MoveFirst()
{
    if (!m_current)
        return;
    m_current = m_own.get();
    if (m_own->RecordCount() > 0) {
        m_own->MoveFirst();
        return;
    }
    m_current = m_outside.get();
    if (m_outside->RecordCount() > 0)
        m_outside->MoveFirst();
}

void COMPRSChartList::MoveNext()
{
    if (!m_current)
        return;
    m_current->MoveNext();
    if (!onOutside() && m_current->IsEOF()) {
        m_current = m_outside.get();
        // The outside list may have been moved by an earlier pass or a Find, so it is rewound on
        // crossing. If it is empty, IsEOF becomes true.
        if (m_outside->RecordCount() > 0)
            m_outside->MoveFirst();
    }
}

int32_t COMPRSChartList::RecordCount()
{
    if (!m_current)
        return 0;
    return m_own->RecordCount() + m_outside->RecordCount();
}

void COMPRSChartList::SetValid()
{
    if (m_current)
        m_current->SetValid();
}

std::shared_ptr<IChartInfo> COMPRSChartList::GetChartInfoObject()
{
    return m_current ? m_current->GetChartInfoObject() : nullptr;
}
