/*
 * Assembles the wizard from its five pages and forwards their results. The two pages that can
 * write a portfolio report it by signal, and the wizard repeats that signal as its own, so a
 * listener needs to know only the wizard.
 */
#include "downloader/app/ui/CAssDL.h"

#include "downloader/app/ui/CAssDefineRules.h"
#include "downloader/app/ui/CAssFinished.h"
#include "downloader/app/ui/CAssSelCountries.h"
#include "downloader/app/ui/CAssSelRootDir.h"
#include "downloader/app/ui/CAssSelectLists.h"

CAssDL::CAssDL(const QString &caption, QWidget *parent) : QWizard(parent)
{
    setWindowTitle(caption);
    setWizardStyle(QWizard::ClassicStyle);
    // The rules page writes its portfolio on leaving, before the finish page shows.
    setOption(QWizard::NoBackButtonOnLastPage, true);
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancel"));
    setButtonText(QWizard::NextButton, QStringLiteral("Next >"));
    setButtonText(QWizard::BackButton, QStringLiteral("< Back"));
    setButtonText(QWizard::FinishButton, QStringLiteral("Finish"));
    m_selectLists = new CAssSelectLists(this);
    m_rules = new CAssDefineRules(this);
    // The root folder page takes the rules page as an argument, so that one must be created first.
    m_rootDir = new CAssSelRootDir(m_rules, this);
    m_finished = new CAssFinished(this);
    m_countries = new CAssSelCountries(this);
    setPage(Welcome, m_selectLists);
    setPage(SelectRootDir, m_rootDir);
    setPage(DefineRules, m_rules);
    setPage(Finished, m_finished);
    setPage(SelectCountries, m_countries);
    setStartId(Welcome);
    connect(m_rules, &CAssDefineRules::portfolioCreated, this, &CAssDL::portfolioCreated);
    connect(m_countries, &CAssSelCountries::portfolioCreated, this, &CAssDL::portfolioCreated);
    resize(640, 480);
}
