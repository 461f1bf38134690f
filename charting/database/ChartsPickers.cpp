/*
 * Fills the portfolio and chart pickers from the current data facade. Each loader notes the
 * selection before it clears the list, walks a facade cursor to its end adding entries, then looks
 * the selection up again and refreshes the picker. Selections are found again by item data; the
 * two-list loader compares code texts instead when keepByCode holds. Where a codes list
 * accompanies a picker, insertCode keeps both in step. A missing facade or cursor becomes an error
 * of the ErrorScope step, and the loader returns without restoring a selection or refreshing.
 */
#include "charting/database/Charts.h"

#include "charting/core/Errors.h"
#include "charting/core/StatusDisplay.h"
#include "charting/database/ComboList.h"
#include "charting/database/DataFacadeLink.h"

namespace {

constexpr int32_t kBullishPercentPortfolio = 1000000;

QString textOf(const QVariant &value)
{
    return value.isValid() ? value.toString() : QString();
}

// Null gives 0, as does a value that does not convert to a number, so callers cannot tell either
// from a real id of 0.
int32_t idOf(const QVariant &value)
{
    return value.isValid() ? value.toInt() : 0;
}

// Must be called before the list is cleared. The caller picks a none value that its list does not
// use as an ordinary id.
int32_t selectedData(const ComboList &list, int32_t none)
{
    const int32_t index = list.ListIndex();
    return index >= 0 && index < list.ListCount() ? list.ItemData(index) : none;
}

// Keeps a codes list parallel to the list: the code goes where the list put its entry.
void insertCode(QStringList &codes, int32_t newIndex, const QString &code)
{
    // An index equal to the size is a valid insert at the end. With codes A, C and a new entry at
    // 1, the result is A, B, C; an index out of range, such as -1, appends.
    if (newIndex >= 0 && newIndex <= codes.size())
        codes.insert(newIndex, code);
    else
        codes.append(code);
}

// The data source identifies charts by code: selections are kept by the code text.
bool keepByCode(DataFacadeLink *facade)
{
    return facade && facade->HasDataSource() && !facade->ChartCodeFieldName().isEmpty();
}

RtError noObject()
{
    return RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet);
}

} // namespace

namespace Charts {

void LoadCategoryCombo(SearchablePicker &picker, bool excludeSpecial, bool editableOnly)
{
    ErrorScope err(QStringLiteral("Charts.LoadCategoryCombo"));
    // -1 stands for nothing selected here, while the combined picker needs 0 because its portfolio
    // entries are negative.
    const int32_t remembered = selectedData(picker, -1);
    picker.SetText(QString());
    picker.Clear();

    std::unique_ptr<PortfolioListCursor> portfolios;
    const bool ok = err.step(30, [&]() -> RtStatus {
        DataFacadeLink *facade = DataFacade::current();
        portfolios = facade ? facade->GetPortfolioList(false) : nullptr;
        if (!portfolios)
            return noObject();
        while (!portfolios->IsEOF()) {
            const bool special = portfolios->IsPortfolio(1)
                || portfolios->IsPortfolio(kBullishPercentPortfolio);
            // Each flag filters only when set: with both false every portfolio is added, with both
            // true only editable ones that are not special.
            if (!(excludeSpecial && special) && !(editableOnly && !portfolios->IsEditable())) {
                picker.AddItem(textOf(portfolios->GetData(FacadeField::PortfolioName)),
                               idOf(portfolios->GetData(FacadeField::PortfolioSoftId)));
            }
            portfolios->MoveNext();
        }
        return std::nullopt;
    });
    // The cursor is declared outside the step, so it would otherwise stay open through the
    // selection and refresh below.
    portfolios.reset();
    if (!ok)
        return;
    // An entry filtered out this time is not found, and the lookup then hands -1 to SetListIndex.
    if (remembered != -1)
        picker.SetListIndex(GetComboListIndexFromID(picker, remembered));
    picker.RefreshList();
}

// Portfolios and charts share one item data range, told apart by sign: portfolio 12 is stored as
// -12, chart 12 as 12. A failure in the chart step leaves the portfolio entries already added in
// the list.
void LoadChartAndPorfolioCombo(SearchablePicker &picker, QStringList &codes, bool excludeLinked,
                               bool bullishAsSelector)
{
    ErrorScope err(QStringLiteral("Charts.LoadChartAndPorfolioCombo"));
    const int32_t remembered = selectedData(picker, 0);
    picker.Clear();
    codes = QStringList();
    DataFacadeLink *facade = DataFacade::current();
    const bool byCode = keepByCode(facade);

    if (!err.step(30, [&]() -> RtStatus {
            std::unique_ptr<PortfolioListCursor> portfolios =
                facade ? facade->GetPortfolioList(excludeLinked) : nullptr;
            if (!portfolios)
                return noObject();
            while (!portfolios->IsEOF()) {
                int32_t data = -idOf(portfolios->GetData(FacadeField::PortfolioSoftId));
                // IsPortfolio decides this, so the selector is stored whatever soft id the
                // portfolio carries.
                if (bullishAsSelector && portfolios->IsPortfolio(kBullishPercentPortfolio))
                    data = kBullishPercentSelector;
                picker.AddItem(u'(' + textOf(portfolios->GetData(FacadeField::PortfolioName)) + u')', data);
                portfolios->MoveNext();
            }
            return std::nullopt;
        }))
        return;

    // Placeholders must exist before charts are added, because AddItem's positions count the
    // portfolios too. After three portfolios, a chart placed at 3 needs three empty codes ahead of
    // its own.
    if (byCode) {
        for (int32_t i = 0; i < picker.ListCount(); ++i)
            codes.append(QString());
    }

    if (!err.step(50, [&]() -> RtStatus {
            std::unique_ptr<ChartListCursor> charts = facade ? facade->GetChartList() : nullptr;
            if (!charts)
                return noObject();
            while (!charts->IsEOF()) {
                const QVariant code = charts->GetData(FacadeField::ChartCode);
                const QString text = GetChartDescriptor(charts->GetData(FacadeField::ChartName), code);
                // A chart without text gets neither an entry nor a code, which keeps the two lists
                // the same length.
                if (!text.isEmpty()) {
                    const int32_t at = picker.AddItem(text, idOf(charts->GetData(FacadeField::ChartSoftId)));
                    if (byCode)
                        insertCode(codes, at, textOf(code));
                }
                StatusDisplay::setFraction(charts->GetStatus());
                charts->MoveNext();
            }
            StatusDisplay::setFraction(1.0f);
            return std::nullopt;
        }))
        return;

    if (remembered != 0)
        picker.SetListIndex(GetComboListIndexFromID(picker, remembered));
    picker.RefreshList();
}

void LoadChartCombo(SearchablePicker &picker, int32_t portfolioId, float finalProgress,
                    QStringList &codes, std::unique_ptr<ChartListCursor> &cursor)
{
    ErrorScope err(QStringLiteral("Charts.LoadChartCombo"));
    const int32_t remembered = selectedData(picker, 0);
    picker.Clear();

    if (!err.step(20, [&]() -> RtStatus {
            DataFacadeLink *facade = DataFacade::current();
            // The caller's previous cursor is released here, and on failure the caller is left
            // with null.
            cursor = facade ? facade->GetChartList(portfolioId) : nullptr;
            // Emptied before the null check, so a failure leaves no old codes beside the cleared
            // picker.
            codes = QStringList();
            if (!cursor)
                return noObject();
            while (!cursor->IsEOF()) {
                const QVariant code = cursor->GetData(FacadeField::ChartCode);
                // Every chart has its entry here, even one without a name or a code.
                const int32_t at = picker.AddItem(
                    GetChartDescriptor(cursor->GetData(FacadeField::ChartName), code),
                    idOf(cursor->GetData(FacadeField::ChartSoftId)));
                insertCode(codes, at, textOf(code));
                // The cursor's fraction is added unscaled: a start of 0.5 with 0.25 walked reports
                // 0.75.
                StatusDisplay::setFraction(initialStatus() + cursor->GetStatus());
                cursor->MoveNext();
            }
            return std::nullopt;
        }))
        return;

    StatusDisplay::setFraction(finalProgress);
    if (remembered != 0)
        picker.SetListIndex(GetComboListIndexFromID(picker, remembered));
    picker.RefreshList();
}

void LoadBothChartCombos(SearchablePicker &names, SearchablePicker &codes, int32_t portfolioId,
                         float finalProgress, std::unique_ptr<ChartListCursor> &cursor)
{
    ErrorScope err(QStringLiteral("Charts.LoadBothChartCombos"));
    DataFacadeLink *facade = DataFacade::current();
    const int16_t mode = chartDisplayMode();

    // The cursor is opened before either list is touched, so a failure here leaves both with their
    // old entries and selection.
    if (!err.step(10, [&]() -> RtStatus {
            cursor = facade ? facade->GetChartList(portfolioId) : nullptr;
            return cursor ? RtStatus() : RtStatus(noObject());
        }))
        return;
    const bool byCode = keepByCode(facade);

    int32_t rememberedCodeId = -1;
    int32_t rememberedNameId = -1;
    QString rememberedCode;
    // Both forms of the selection are read before the lists are cleared; only the one that fits
    // the source is kept.
    if (byCode) {
        rememberedCode = codes.Text();
    } else {
        rememberedCodeId = selectedData(codes, -1);
        rememberedNameId = selectedData(names, -1);
    }

    names.Clear();
    codes.Clear();
    names.Reset();
    codes.Reset();

    while (!cursor->IsEOF()) {
        const int32_t id = idOf(cursor->GetData(FacadeField::ChartSoftId));
        // In mode 1 the names list stays empty. A chart lacking a name or a code appears in just
        // one list, so positions do not correspond between them; the shared id links the entries.
        if (mode == 2 || mode == 3) {
            const QString name = textOf(cursor->GetData(FacadeField::ChartName));
            if (!name.isEmpty())
                names.AddItem(name, id);
        }
        const QString code = textOf(cursor->GetData(FacadeField::ChartCode));
        if (!code.isEmpty())
            codes.AddItem(code, id);
        StatusDisplay::setFraction(initialStatus() + cursor->GetStatus());
        cursor->MoveNext();
    }

    if (!byCode) {
        // Only one list gets its selection back: the codes in modes 1 and 3, the names in mode 2.
        if ((mode == 1 || mode == 3) && rememberedCodeId != -1)
            codes.SetListIndex(GetComboListIndexFromID(codes, rememberedCodeId));
        else if (mode == 2 && rememberedNameId != -1)
            names.SetListIndex(GetComboListIndexFromID(names, rememberedNameId));
    } else if (!rememberedCode.isEmpty()) {
        // The comparison is exact, including case. The first of several equal codes wins, and a
        // code no longer listed selects nothing.
        for (int32_t i = 0; i < codes.ListCount(); ++i) {
            if (codes.List(i) == rememberedCode) {
                codes.SetListIndex(i);
                break;
            }
        }
    }

    names.RefreshList();
    codes.RefreshList();
    StatusDisplay::setFraction(finalProgress);
}

} // namespace Charts
