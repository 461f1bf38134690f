#pragma once

#include "charting/datasources/IRSPortfolio.h"

#include <memory>

class IDirectDataSource;

// The composite's portfolio list: the own portfolios, then the outside ones with their soft ids
// raised by the composite offset. New portfolios are always added to the own database.
class COMPRSPortfolioList : public IRSPortfolio
{
public:
    void Initialise(IDirectDataSource &ownSource, IDirectDataSource &outsideSource);

    void AddNew() override;
    Variant CanBeComposite() override;
    int32_t DirectDataSource() override;
    void Edit() override;
    bool IsEOF() override;
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {},
              const Variant &key3 = {}, const Variant &key4 = {},
              const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    bool IsEditable() override;
    bool IsHardRecord() override;
    bool IsNameEditable() override;
    bool IsPortfolio(int32_t portfolioId) override;
    void MoveFirst() override;
    void MoveNext() override;
    int32_t RecordCount() override;
    void SetData(int32_t field, const Variant &value) override;
    void SetValid() override;
    void Update() override;

private:
    bool onOutside() const { return m_current == m_outside.get(); }

    std::unique_ptr<IRSPortfolio> m_own;
    std::unique_ptr<IRSPortfolio> m_outside;
    IRSPortfolio *m_current = nullptr;
};
