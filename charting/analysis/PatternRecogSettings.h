#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class SettingsStore;
class clsBoxSetting;

// The choices of the pattern recognizer window as its stored settings see them; an unset
// optional is a picker without a selection.
struct PatternRecogFormState
{
    int32_t tab = 0; // 0 Find, 1 Report
    std::optional<int32_t> searchPortfolio;
    QString dateText;       // the date picker's text as shown
    int32_t dateEntry = -1; // the date entry selected, -1 none (typed text)
    QString newPortfolio;
    bool saveNew = false;
    bool saveExisting = false;
    std::optional<int32_t> outputPortfolio;
    QString boxSettingText; // the box setting's text form
    std::optional<int32_t> reversalBoxes;
    QList<int32_t> patterns; // checked ids in list order
    QList<int32_t> rsPatterns;
    bool optAnd = false;
    bool optOr = false;
    bool optNoRS = false;
    bool optRSOnly = false;
    std::optional<int32_t> reportSort;
    std::optional<int32_t> reportInclude;
};

// What the window's lists offer: item data of the pickers' entries and the date entries' texts.
struct PatternRecogLists
{
    QList<int32_t> portfolios;
    QList<int32_t> outputPortfolios;
    QStringList dateEntries;
    QList<int32_t> reversalCodes;
    QList<int32_t> patterns;
    QList<int32_t> rsPatterns;
    QList<int32_t> sortCodes;
    QList<int32_t> includeCodes;
};

// The per-user settings section PatternRecog of the pattern recognizer window. Stored values
// that do not convert go to the central error handler (as the window's own procedures).
namespace PatternRecogSettings {

inline const QString Section = QStringLiteral("PatternRecog");

// Restores the state from the section against the lists; box receives the stored box setting
// (validated, with its message) or becomes the chart's own default.
void ReadFormSettings(SettingsStore &store, const PatternRecogLists &lists, clsBoxSetting &box,
                      PatternRecogFormState &state);
void SaveFormSettings(SettingsStore &store, const PatternRecogFormState &state);

// Stored texts as the window's procedures convert them, inside an error-handler step: a whole
// number (rounded half to even) and a truth value ("True", "False" or a number); a text that
// does not convert raises the conversion error.
int32_t toLong(const QString &text);
bool toBool(const QString &text);

// "1,16," for the checked ids 1 and 16; empty when none.
QString SaveListSettings(const QList<int32_t> &checked);
// The ids to check: pieces ending at a comma, 0 and ids the list lacks skipped, the rest of
// the text ignored. nullopt when a piece is no number (the conversion error).
std::optional<QList<int32_t>> ReadListSettings(const QString &stored,
                                               const QList<int32_t> &listIds);

} // namespace PatternRecogSettings
