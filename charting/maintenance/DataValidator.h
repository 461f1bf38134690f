#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

class ValidatorProgress;

// One warning row of the data validator's report.
struct ValidatorWarning
{
    QString code;
    QString name;
    QDate date;
    int32_t number = 0;   // 100 contradiction, 101 jump, 102 missing data
    QString text;
};

// What a run found: the report's caption and rows. aborted: the user cancelled and no report
// is to be shown.
struct ValidatorResult
{
    QString caption;
    QList<ValidatorWarning> warnings;
    bool aborted = false;
    qsizetype checked = 0;   // charts checked, of the total the selection held
    qsizetype total = 0;
};

// Checks the own database's daily bars of a chart selection for jumps, contradicting prices
// and missing days, in one forward pass over a chart query and a bar query.
namespace DataValidator {

inline constexpr int32_t kContradictionWarning = 100;
inline constexpr int32_t kJumpWarning = 101;
inline constexpr int32_t kMissingDataWarning = 102;

// selector: a chart id (> 0), -1 all charts, -1000000 the bullish-percent charts, -P portfolio
// P with its linked portfolios. from invalid: no lower bound; to invalid: today. gapDays 0
// switches the missing-data check off.
ValidatorResult Run(const QString &databasePath, int32_t selector, const QDate &from, const QDate &to,
                    int16_t gapDays, ValidatorProgress &progress);

// True when the change from previous to current is acceptable (no jump); Null on either side
// or a previous 0 is always acceptable.
bool CheckData(const QVariant &previous, const QVariant &current);

// Empty when the bar is consistent, else the text of the first contradiction found.
QString DoHighLowCheck(const QVariant &open, const QVariant &high, const QVariant &low,
                       const QVariant &close);

// The text shown in place of rows when a run found nothing.
QString noWarningsText();
// The five column headings of the report.
QStringList columnHeadings();

} // namespace DataValidator
