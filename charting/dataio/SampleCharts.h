#pragma once

#include <QString>

// The sample charts a new database ships with: own-database charts of real daily prices, read
// from the comma-separated files of a folder (Date,Open,High,Low,Close,Volume, oldest first),
// stored through the import's chart and bar store, in the portfolio "Samples" and, for the
// index, in "Indices".
namespace SampleCharts {

struct Sample
{
    const char *file;
    const char *code;
    const char *name;
    bool index;
};

inline constexpr Sample kSamples[] = {
    {"AAPL.csv", "AAPL", "Apple (Sample)", false},
    {"MSFT.csv", "MSFT", "Microsoft (Sample)", false},
    {"SP500.csv", "SP500", "S&P 500 (Sample)", true},
};

// False with a reason when a file cannot be read or a row cannot be stored.
bool addSampleCharts(const QString &databasePath, const QString &sampleFolder, QString *error);

} // namespace SampleCharts
