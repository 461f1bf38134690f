#pragma once

#include <QString>

#include <cstdint>

// One row of the portfolio grid as the row store reads and writes it: the name, the two
// bullish-percent choices with their codes and chart ids, and the row's portfolio id (0 for a
// row never saved).
struct PortfolioRow
{
    // The two kinds of bullish-percent chart a portfolio may have; they are handled alike.
    enum class Kind { BullishP, RSBullishP };

    struct BullishChart
    {
        bool wanted = false;   // the choice cell reads "Yes"
        QString code;
        int32_t chartId = 0;   // 0 when the id cell is empty or "0"
    };

    QString name;
    BullishChart bullishP;
    BullishChart rsBullishP;
    int32_t portfolioId = 0;

    BullishChart &chart(Kind kind) { return kind == Kind::BullishP ? bullishP : rsBullishP; }
    const BullishChart &chart(Kind kind) const { return kind == Kind::BullishP ? bullishP : rsBullishP; }
};
