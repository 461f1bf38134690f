/*
 * Asks how the symbol lists are to be made and branches the wizard on the answer: standard lists
 * lead to the country page, MetaStock folders to the scan page. The answer lives in two places:
 * the radio buttons hold the live choice, m_List the one last loaded or confirmed. initializePage
 * sets the buttons from the profile, and validatePage writes the choice back.
 */
#include "downloader/app/ui/CAssSelectLists.h"

#include "downloader/app/ui/CAssDL.h"
#include "downloader/base/TickhaulProfile.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

CAssSelectLists::CAssSelectLists(QWidget *parent) : QWizardPage(parent)
{
    setTitle(QStringLiteral("Welcome"));
    auto *layout = new QVBoxLayout(this);
    const QString texts[] = {
        QStringLiteral("In order to download data which updates your Metastock directories, you need to let TKH create \"symbol "
                       "lists\" for you.  The symbol lists are identical to your Metastock directories. Each symbol list can be "
                       "placed in a \"Group\"."),
        QStringLiteral("You may create just one group with an unlimited number of symbol lists in it or you may create many "
                       "groups with only one symbol list in each group. For instance, you might want to put all your financial "
                       "stocks together yet keep the"),
        QStringLiteral("NYSE and NASDAQ financial stocks separate.  You could do that by creating a group called \"Financials\" "
                       "and a symbol list called \"NY Fin\" and another symbol list called \"NASD Fin\". You could then run "
                       "studies on just the Nasdaq"),
        QStringLiteral("financial stocks without involving the New York listed stocks.  Make any number of groups that you want "
                       "to and as many symbol lists in each group as you want to.")};
    for (const QString &text : texts) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    // Both buttons have this page as parent, which makes Qt treat them as one exclusive group:
    // checking one unchecks the other.
    m_metaStock = new QRadioButton(QStringLiteral("Create symbol lists using existing MetaStock directories"), this);
    m_standard = new QRadioButton(QStringLiteral("Use standard Tickhaul symbol lists"), this);
    layout->addWidget(m_metaStock);
    layout->addWidget(m_standard);
    const QString noteStyle = QStringLiteral("font-family: Arial; font-weight: bold; color: rgb(255, 0, 0)");
    for (const QString &note : {QStringLiteral("Note: You can restart this wizard anytime by using the "),
                                QStringLiteral("\"Symbol List->Wizard\" menu command.")}) {
        auto *label = new QLabel(note, this);
        label->setStyleSheet(noteStyle);
        layout->addWidget(label);
    }
    layout->addStretch();
}

void CAssSelectLists::initializePage()
{
    // Without a stored value the standard lists are preselected. A stored value other than 1, such
    // as 0, selects the MetaStock button.
    m_List = TickhaulProfile::GetProfileInt(QStringLiteral("Wizard"), QStringLiteral("m_List"), 1);
    (m_List == 1 ? m_standard : m_metaStock)->setChecked(true);
}

bool CAssSelectLists::validatePage()
{
    m_List = m_standard->isChecked() ? 1 : 0;
    TickhaulProfile::WriteProfileInt(QStringLiteral("Wizard"), QStringLiteral("m_List"), m_List);
    return true;
}

// Reads the button and not m_List, because validatePage updates m_List only on leaving the page,
// while QWizard may ask for the next page before that, for instance to set up its buttons.
int CAssSelectLists::nextId() const
{
    return m_standard->isChecked() ? CAssDL::SelectCountries : CAssDL::SelectRootDir;
}
