#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <optional>

#include <memory>

class ComboList;
class JetDatabase;
class SearchablePicker;
class ChartListCursor;

// Small shared procedures around charts: the price tolerance, reversal-box choices, restriction
// dates, the chart queries and the chart and portfolio pickers.
namespace Charts {

// Price comparisons with boxes allow this much: 0.0001 + x / 10000 × 0.0009.
inline double GetFloatAccuracy(double value)
{
    return 0.0001 + value / 10000.0 * 0.0009;
}

// Reversal-box codes of the lists.
constexpr int32_t kChartsOwnReversal = -2;
constexpr int32_t kDefaultReversal = -1;
constexpr int32_t kWyckoffReversal = 0;

// Chart selectors of the chart queries and the combined picker.
constexpr int32_t kAllChartsSelector = -1;
constexpr int32_t kBullishPercentSelector = -1000000;

// The program default of the reversal boxes (Options.nReversalBoxes); 3 when there is no
// row, the value is Null or a stored -1. Never -1.
int32_t GetDefaultReversalBoxes(const QString &databasePath);
// The same read on a connection already open (a prepared statement of its own, no new open);
// read, when given, tells whether the row was read without an error.
int32_t GetDefaultReversalBoxes(JetDatabase &db, bool *read = nullptr);
// The reversal amounts offered after "Wyckoff", in list order.
const QList<int32_t> &ReversalBoxCounts();
// Fills the standard reversal-box choices; the default entry is texted at once.
void LoadReversalBoxesCombo(ComboList &list, bool includeChartsOwn, bool includeDefault,
                            const QString &databasePath);
// Texts the default entry at the position with message 445 naming the current default.
void SetDefaultReversalBoxes(ComboList &list, int32_t position, const QString &databasePath);

// The first position whose item data is the id; -1 when none.
int32_t GetComboListIndexFromID(const ComboList &list, int32_t id);

// The text a chart is shown by: mode 1 its code; 2 or 3 its name, or the code when the name
// is empty. An invalid QVariant stands for Null.
QString GetChartDescriptor(const QVariant &name, const QVariant &code, int16_t displayMode);
// The same with the display mode of the program's options (3 when none are loaded).
QString GetChartDescriptor(const QVariant &name, const QVariant &code);

// The first date a restriction code lets through: 0 the zero date (no restriction), 1..7
// fixed periods, 8..17 one to ten years, 18..20 12, 15 and 20 years; any other code the zero
// date. today: the current date.
QDate GetRestrictionDate(int32_t code, const QDate &today);
QDate GetRestrictionDate(int32_t code);
// The date a restriction box stands for: its text when that reads as a date (1-Jan-01), else
// the code of its chosen entry (nullopt: none chosen); the zero date means no limit.
QDate GetRestrictionBoxDate(const QString &text, std::optional<int32_t> code, const QDate &today);
// The zero date, 1899-12-30.
QDate zeroDate();

// The portfolio and the portfolios linked into it, three levels deep, as "(12,15,17)".
// Empty when the database cannot be read (the error has been reported).
QString GetPortfolioList(int32_t portfolioId, const QString &databasePath);

// An SQL statement with the values it binds in order.
struct BoundQuery
{
    QString sql;
    QVariantList values;
};

// The charts of a selector and their price rows without weekend rows, MetaStock-folder
// charts left out: -1 all charts, -1000000 the bullish-percent charts, -P portfolio P with
// the portfolios linked into it, 0 or more one chart. first and last bound the dates when
// valid. Charts ordered by the display mode; rows by date first when dateFirst.
struct ChartsAndData
{
    BoundQuery charts;   // nChartID, sChartName, sCode
    BoundQuery data;     // sChartName, sCode, then every DataDaily column
};
ChartsAndData GetSQLChartsAndData(int32_t selector, const QDate &first, const QDate &last,
                                  bool dateFirst, int16_t displayMode);

// The pickers, filled from the program's data facade (DataFacade::current()).
// The portfolios, optionally without the all-charts and bullish-percent ones, or editable only.
void LoadCategoryCombo(SearchablePicker &picker, bool excludeSpecial, bool editableOnly);
// The portfolios as "(name)" with minus their ids, then every chart. With keep-by-code the
// codes list is parallel to the list ("" for portfolios); else empty.
void LoadChartAndPorfolioCombo(SearchablePicker &picker, QStringList &codes, bool excludeLinked,
                               bool bullishAsSelector);
// The charts of a portfolio; codes is parallel to the list. The cursor, walked to its end, is
// handed back.
void LoadChartCombo(SearchablePicker &picker, int32_t portfolioId, float finalProgress,
                    QStringList &codes, std::unique_ptr<ChartListCursor> &cursor);
// The chart window's name and code lists of a portfolio.
void LoadBothChartCombos(SearchablePicker &names, SearchablePicker &codes, int32_t portfolioId,
                         float finalProgress, std::unique_ptr<ChartListCursor> &cursor);

// The progress at which the current sub-step starts; the pickers report it plus the fraction
// of the chart list walked.
float initialStatus();
void setInitialStatus(float fraction);

// The display mode the pickers use: the options' nChartSearchField, 3 when none are loaded.
int16_t chartDisplayMode();

} // namespace Charts
