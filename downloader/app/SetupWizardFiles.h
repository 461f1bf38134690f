#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// What the set-up wizard writes: one symbol list per chosen MetaStock folder (with a symbol
// translation and optional close and volume filters) and the portfolio files that gather
// those lists or the standard lists of chosen countries.
namespace SetupWizardFiles {

struct Country
{
    const char16_t *label;   // the tick's text
    int id;
    const char16_t *folder;  // below "Symbol Lists" in the program folder
    const char16_t *group;   // the group written to the portfolio
};
inline constexpr int CountryCount = 25;
extern const Country Countries[CountryCount];

struct Rules
{
    QString prefix, suffix;
    bool closeFilter = false;
    QString closeFrom, closeTo;
    bool volumeFilter = false;
    QString volumeFrom;

    // False when a filter is on with an empty bound.
    bool IsValid() const;
};

QString TranslateSymbol(const Rules &rules, const QString &symbol);
// Every MetaStock folder below root (a MASTER or EMASTER file inside), root itself last.
// A set cancel flag gives an empty result, never a partial one.
QStringList FindMetaStockFolders(const QString &root, const std::atomic_bool *cancel = nullptr);
// Up to count (name, symbol) pairs of the folder's securities in index order; false when the
// folder cannot be opened.
bool FirstSymbols(const QString &folder, int count, QStringList &names, QStringList &symbols);
// Writes the folder's symbol list (folder/<last part>.tkh, or folder/DLList.tkh when that
// fails) with the securities the rules keep; the path written, empty when the folder cannot
// be opened.
QString CreateSymbolList(const QString &folder, const Rules &rules);
// "TKH Portfolio file", then "1;" + path + ";" per list; lines end with a line feed.
bool WriteListPortfolio(const QString &path, const QStringList &lists);
// The portfolio name as written: its file name in lower case, ".pfl" appended unless it ends
// in "pfl".
QString PortfolioFileName(const QString &name);
// The standard lists of the ticked countries (by index into Countries), a group per country.
bool WriteCountryPortfolio(const QString &path, const QList<int> &countries, const QString &programDir);

} // namespace SetupWizardFiles
