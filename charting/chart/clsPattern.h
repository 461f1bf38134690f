#pragma once

#include <QString>

#include <memory>
#include <vector>

// One catalogue pattern: what it is called, its family and side, and how the scans treat it.
// Made by PatternRecog::CreatePattern; every call makes a new object, so patterns compare by id.
class clsPattern
{
public:
    // The breakout test over the turning points (pdTP[1..vnTPIndex], index 0 unused). Answers
    // whether the pattern is present and, when it is, writes the broken level.
    // spreadTripleMaxCols is the option read at the moment of the test.
    bool FindBreakout(const std::vector<double> &pdTP, int vnTPIndex, double vdValue,
                      double &rdPatternOccurredAt, int spreadTripleMaxCols) const;

    int PatternID() const { return m_patternID; }
    void setPatternID(int id) { m_patternID = id; }
    int PatternType() const { return m_patternType; }
    void setPatternType(int type) { m_patternType = type; }
    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool IsBullish() const { return m_isBullish; }
    // Also sets IsBuyCriterion: it follows the side unless set afterwards.
    void setIsBullish(bool bullish)
    {
        m_isBullish = bullish;
        m_isBuyCriterion = bullish;
    }
    bool IsRSPattern() const { return m_isRSPattern; }
    void setIsRSPattern(bool rs) { m_isRSPattern = rs; }
    bool IsBreakoutPattern() const { return m_isBreakoutPattern; }
    void setIsBreakoutPattern(bool breakout) { m_isBreakoutPattern = breakout; }
    bool IsContinuousBreakout() const { return m_isContinuousBreakout; }
    void setIsContinuousBreakout(bool continuous) { m_isContinuousBreakout = continuous; }
    bool Visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // The side of a joined buy-and-sell list; set by the system tester after IsBullish.
    bool IsBuyCriterion() const { return m_isBuyCriterion; }
    void setIsBuyCriterion(bool buy) { m_isBuyCriterion = buy; }

private:
    int m_patternID = 0;
    int m_patternType = 0;
    QString m_name;
    bool m_isBullish = false;
    bool m_isRSPattern = false;
    bool m_isBreakoutPattern = false;
    bool m_isContinuousBreakout = false;
    bool m_visible = false;
    bool m_isBuyCriterion = false;
};

using PatternPtr = std::shared_ptr<clsPattern>;
// A pattern array as the scans take it: element 0 is the pattern at index 1. Slots may be empty
// (a sorted array keeps its length and leaves its last slots empty).
using PatternArray = std::vector<PatternPtr>;
