/*
 * Walks two portfolio cursors as one list, own rows first and outside rows after. m_current points
 * at the side that holds the present row, and most calls are simply passed on to it; Initialise,
 * AddNew, Find, MoveFirst and MoveNext are the places that choose the side. Initialise must run
 * before the rest, which use m_current and both sides without a null test.
 */
#include "charting/datasources/COMPRSPortfolioList.h"

#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/EmptyLists.h"
#include "charting/datasources/IDirectDataSource.h"

using DataSourceIds::CompositeOffset;

void COMPRSPortfolioList::Initialise(IDirectDataSource &ownSource, IDirectDataSource &outsideSource)
{
    m_own = ownSource.GetPortfolios();
    m_outside = outsideSource.GetPortfolios();
    // A source may answer with no list at all; an empty one takes its place, so the other methods
    // can rely on both sides being there.
    if (!m_own)
        m_own = std::make_unique<EmptyPortfolioList>();
    if (!m_outside)
        m_outside = std::make_unique<EmptyPortfolioList>();
    // An empty own side would leave the cursor on no row while EOF answers False.
    m_current = m_own->IsEOF() ? m_outside.get() : m_own.get();
}

void COMPRSPortfolioList::AddNew()
{
    m_current = m_own.get();
    m_current->AddNew();
}

Variant COMPRSPortfolioList::CanBeComposite()
{
    return m_current->CanBeComposite();
}

int32_t COMPRSPortfolioList::DirectDataSource()
{
    return m_current->DirectDataSource();
}

void COMPRSPortfolioList::Edit()
{
    m_current->Edit();
}

bool COMPRSPortfolioList::IsEOF()
{
    // The end of the own side does not end the list: MoveFirst and MoveNext cross to the outside
    // side when they reach it.
    return onOutside() && m_outside->IsEOF();
}

bool COMPRSPortfolioList::Find(const QString &comparison, const Variant &key1, const Variant &key2,
                               const Variant &key3, const Variant &key4, const Variant &key5)
{
    // The look-up runs on one side only. reduceOutsideKey gets a copy it may change, and its
    // answer picks the side that is searched with that copy.
    Variant key = key1;
    m_current = DataSourceIds::reduceOutsideKey(key) ? m_outside.get() : m_own.get();
    return m_current->Find(comparison, key, key2, key3, key4, key5);
}

Variant COMPRSPortfolioList::GetData(int32_t field)
{
    Variant value = m_current->GetData(field);
    // An outside soft id of 12 leaves here as 10,000,012; a value that is not numeric passes
    // unchanged.
    if (field == PortfolioField::SoftId && onOutside() && value.isNumeric())
        return Variant(static_cast<int32_t>(value.toInt32() + CompositeOffset));
    return value;
}

bool COMPRSPortfolioList::IsEditable()
{
    return m_current->IsEditable();
}

bool COMPRSPortfolioList::IsHardRecord()
{
    return m_current->IsHardRecord();
}

bool COMPRSPortfolioList::IsNameEditable()
{
    return m_current->IsNameEditable();
}

bool COMPRSPortfolioList::IsPortfolio(int32_t portfolioId)
{
    return m_current->IsPortfolio(portfolioId);
}

void COMPRSPortfolioList::MoveFirst()
{
    m_current = m_own.get();
    m_own->MoveFirst();
    if (m_own->IsEOF()) {
        m_current = m_outside.get();
        // An empty outside list is not asked to move; the cursor just rests on it.
        if (m_outside->RecordCount() > 0)
            m_outside->MoveFirst();
    }
}

void COMPRSPortfolioList::MoveNext()
{
    m_current->MoveNext();
    if (!onOutside() && m_current->IsEOF()) {
        m_current = m_outside.get();
        if (m_outside->RecordCount() > 0)
            m_outside->MoveFirst();
    }
}

int32_t COMPRSPortfolioList::RecordCount()
{
    return m_own->RecordCount() + m_outside->RecordCount();
}

void COMPRSPortfolioList::SetData(int32_t field, const Variant &value)
{
    m_current->SetData(field, value);
}

void COMPRSPortfolioList::SetValid()
{
    m_current->SetValid();
}

void COMPRSPortfolioList::Update()
{
    m_current->Update();
}
