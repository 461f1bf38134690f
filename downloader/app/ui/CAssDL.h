#pragma once

#include <QWizard>

class CAssDefineRules;
class CAssFinished;
class CAssSelCountries;
class CAssSelRootDir;
class CAssSelectLists;

// The set-up wizard: symbol lists from MetaStock folders or the standard lists of chosen
// countries, gathered in a portfolio that the main window then opens.
class CAssDL : public QWizard
{
    Q_OBJECT

public:
    enum Page { Welcome = 0, SelectRootDir = 1, DefineRules = 2, Finished = 3, SelectCountries = 4 };

    explicit CAssDL(const QString &caption, QWidget *parent = nullptr);

    CAssSelectLists *SelectListsPage() const { return m_selectLists; }
    CAssSelRootDir *RootDirPage() const { return m_rootDir; }
    CAssDefineRules *RulesPage() const { return m_rules; }
    CAssSelCountries *CountriesPage() const { return m_countries; }

Q_SIGNALS:
    // A portfolio file was written: the main window opens it.
    void portfolioCreated(const QString &path);

private:
    CAssSelectLists *m_selectLists;
    CAssSelRootDir *m_rootDir;
    CAssDefineRules *m_rules;
    CAssFinished *m_finished;
    CAssSelCountries *m_countries;
};
