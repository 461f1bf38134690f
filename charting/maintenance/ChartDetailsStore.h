#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class IRSChart;
class JetDatabase;
class clsBoxSetting;

// One chart row of the chart details grid as a save reads it. Empty cells are nullopt or an
// empty text; the box settings have already taken their cells' settings.
struct ChartDetailsRow
{
    QString softChartId;              // the hidden id cell; empty on a row never written
    bool codeLocked = false;          // code and name come from an outside source
    bool nameLocked = false;
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<int32_t> reversalBoxes; // none: the program default; 0 "Wyckoff"; else the boxes
    const clsBoxSetting *boxSetting = nullptr;
    const clsBoxSetting *rsBoxSetting = nullptr;
    const clsBoxSetting *rs2BoxSetting = nullptr;
    QString rsMarketAverage;
    QString rsRatioMultiplier;
    QString rs2MarketAverage;
    QString rs2RatioMultiplier;
    QString bullishPWeighting;        // percent, as the grid shows it
    QString dataOffset;
    QString notes;
};

// Validates and writes the chart rows of the chart details grid to the own database's Charts
// and BullishPercentWeightings tables, remembering the charts it created since the last load.
class ChartDetailsStore
{
public:
    enum class CodeCheck { Valid, Missing, Duplicate };
    enum class SaveOutcome { Refused, NotFound, Saved };

    explicit ChartDetailsStore(JetDatabase &db) : m_db(db) {}

    // A grid load starts afresh: no new charts, the shown portfolio's list and weightings.
    void startLoad(IRSChart *chartList, int32_t weightingPortfolioId);
    const QList<int32_t> &newCharts() const { return m_newCharts; }

    // The code is missing when empty or blank, a duplicate when another chart that is not
    // marked deleted has it (sought as typed).
    CodeCheck ValidateCode(const ChartDetailsRow &row) const;
    // The same rule for the name, except that an empty name is acceptable.
    bool ValidateName(const ChartDetailsRow &row) const;

    // Refused: a code or name rule is broken, nothing written. NotFound: the row's chart is no
    // longer there. Saved: the chart row and its weighting were written; a new chart's id is
    // put into row.softChartId.
    SaveOutcome AttemptSaveRow(ChartDetailsRow &row);

    // The hidden id cell as a whole number, 0 when empty.
    static int32_t rowChartId(const ChartDetailsRow &row);

private:
    bool ruleAllows(const QString &column, const QString &value, int32_t ownId) const;
    bool chartExists(int64_t chartId) const;

    JetDatabase &m_db;
    IRSChart *m_chartList = nullptr;   // not owned: the window keeps it
    int32_t m_weightingPortfolioId = 0;
    QList<int32_t> m_newCharts;
};
