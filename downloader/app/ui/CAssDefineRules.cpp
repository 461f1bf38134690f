/*
 * Leads the user through the MetaStock folders one at a time and writes a symbol list for each one
 * not skipped. NextDirectory moves m_currentDirectory along m_directories and shows a few symbols
 * of the new folder, while CreateSymbolList writes the list and collects its path in
 * m_createdLists. When the index has passed the last folder, validatePage accepts the page, stores
 * the filter settings, writes the portfolio from the collected paths and announces it. The folders
 * must be set before the page is entered.
 */
#include "downloader/app/ui/CAssDefineRules.h"

#include "downloader/app/ui/CAssDL.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The profile section for the filter settings, used for reading in the constructor and for writing
// in validatePage; the key names in both places must agree.
const QString Wizard = QStringLiteral("Wizard");
}

CAssDefineRules::CAssDefineRules(QWidget *parent) : QWizardPage(parent)
{
    setTitle(QStringLiteral("Define Translation Rules"));
    auto *layout = new QVBoxLayout(this);
    m_directory = new QLabel(this);
    m_directory->setStyleSheet(QStringLiteral("font-family: Arial; font-weight: bold; color: rgb(255, 0, 0)"));
    layout->addWidget(m_directory);
    m_group = new QGroupBox(this);
    auto *groupLayout = new QHBoxLayout(m_group);
    m_symbols = new QTreeWidget(m_group);
    m_symbols->setRootIsDecorated(false);
    m_symbols->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Symbol")});
    m_symbols->setColumnWidth(0, 140);
    m_symbols->setColumnWidth(1, 140);
    groupLayout->addWidget(m_symbols, 1);
    auto *form = new QFormLayout;
    m_prefix = new QLineEdit(m_group);
    m_suffix = new QLineEdit(m_group);
    m_example = new QLabel(m_group);
    m_preview = new QLabel(m_group);
    form->addRow(QStringLiteral("Prefix:"), m_prefix);
    form->addRow(QStringLiteral("Suffix:"), m_suffix);
    form->addRow(QStringLiteral("Example:"), m_example);
    form->addRow(QStringLiteral("Translated:"), m_preview);
    groupLayout->addLayout(form);
    layout->addWidget(m_group, 1);

    m_applyAll = new QCheckBox(QStringLiteral("&Apply translation rules for all directories"), this);
    layout->addWidget(m_applyAll);
    auto *closeRow = new QHBoxLayout;
    m_close = new QCheckBox(QStringLiteral("Add securities where the last close price is between"), this);
    m_closeFrom = new QLineEdit(this);
    m_closeTo = new QLineEdit(this);
    closeRow->addWidget(m_close);
    closeRow->addWidget(m_closeFrom);
    closeRow->addWidget(new QLabel(QStringLiteral("and"), this));
    closeRow->addWidget(m_closeTo);
    layout->addLayout(closeRow);
    auto *volumeRow = new QHBoxLayout;
    m_volume = new QCheckBox(QStringLiteral("Add securities where the volume average (last 30 days) is greater than"), this);
    m_volumeFrom = new QLineEdit(this);
    volumeRow->addWidget(m_volume);
    volumeRow->addWidget(m_volumeFrom);
    layout->addLayout(volumeRow);

    auto *buttons = new QHBoxLayout;
    m_create = new QPushButton(QStringLiteral("&Create symbol list"), this);
    m_skip = new QPushButton(QStringLiteral("&Skip this directory"), this);
    auto *help = new QPushButton(QStringLiteral("&Help"), this);
    buttons->addWidget(m_create);
    buttons->addWidget(m_skip);
    buttons->addStretch();
    buttons->addWidget(help);
    layout->addLayout(buttons);

    // The filters start as they were when the page was last completed, or off with the range 0 to
    // 9999 and volume 0. Prefix and suffix are not stored and start empty.
    m_close->setChecked(TickhaulProfile::GetProfileInt(Wizard, QStringLiteral("m_bClose"), 0) != 0);
    m_volume->setChecked(TickhaulProfile::GetProfileInt(Wizard, QStringLiteral("m_bVolume"), 0) != 0);
    m_closeFrom->setText(TickhaulProfile::GetProfileString(Wizard, QStringLiteral("m_strCloseFrom"), QStringLiteral("0")));
    m_closeTo->setText(TickhaulProfile::GetProfileString(Wizard, QStringLiteral("m_strCloseTo"), QStringLiteral("9999")));
    m_volumeFrom->setText(TickhaulProfile::GetProfileString(Wizard, QStringLiteral("m_strVolumeFrom"), QStringLiteral("0")));
    // The check boxes were set before their signals are connected below, so the fields must be
    // brought in line by hand once.
    updateEnabling();

    connect(m_close, &QCheckBox::toggled, this, &CAssDefineRules::updateEnabling);
    connect(m_volume, &QCheckBox::toggled, this, &CAssDefineRules::updateEnabling);
    connect(m_prefix, &QLineEdit::textChanged, this, &CAssDefineRules::updatePreview);
    connect(m_suffix, &QLineEdit::textChanged, this, &CAssDefineRules::updatePreview);
    connect(m_create, &QPushButton::clicked, this, &CAssDefineRules::CreateSymbolList);
    connect(m_skip, &QPushButton::clicked, this, &CAssDefineRules::NextDirectory);
    connect(help, &QPushButton::clicked, this, &CAssDefineRules::OnHelp);
}

void CAssDefineRules::updateEnabling()
{
    // A disabled field keeps its text, so switching a filter off and on again brings the old
    // bounds back.
    m_closeFrom->setEnabled(m_close->isChecked());
    m_closeTo->setEnabled(m_close->isChecked());
    m_volumeFrom->setEnabled(m_volume->isChecked());
}

SetupWizardFiles::Rules CAssDefineRules::rules() const
{
    // The bounds are passed on as typed, even those of a filter that is off; the two flags tell
    // whether they count.
    SetupWizardFiles::Rules r;
    r.prefix = m_prefix->text();
    r.suffix = m_suffix->text();
    r.closeFilter = m_close->isChecked();
    r.closeFrom = m_closeFrom->text();
    r.closeTo = m_closeTo->text();
    r.volumeFilter = m_volume->isChecked();
    r.volumeFrom = m_volumeFrom->text();
    return r;
}

void CAssDefineRules::updatePreview()
{
    // Runs on each edit of prefix or suffix and whenever another folder supplies a new example
    // symbol.
    m_preview->setText(SetupWizardFiles::TranslateSymbol(rules(), m_exampleSymbol));
}

void CAssDefineRules::initializePage()
{
    // NextDirectory counts up before it looks, so -1 makes it start with folder 0.
    m_currentDirectory = -1;
    NextDirectory();
}

bool CAssDefineRules::NextDirectory()
{
    ++m_currentDirectory;
    // An index equal to the number of folders is the finished state that validatePage tests for.
    // With three folders the index runs 0, 1, 2 and then 3, where both buttons are switched off so
    // that it cannot be pushed further by a click.
    if (m_currentDirectory >= m_directories.size()) {
        m_create->setEnabled(false);
        m_skip->setEnabled(false);
        m_directory->setText(QStringLiteral("No directories left!"));
        return false;
    }
    // The buttons may still be off from an earlier pass that reached the end.
    m_create->setEnabled(true);
    m_skip->setEnabled(true);
    const QString folder = m_directories.at(m_currentDirectory);
    m_directory->setText(folder);
    m_group->setTitle(QStringLiteral("MetaStock directory (%1 of %2)").arg(m_currentDirectory + 1).arg(m_directories.size()));
    // The result is not used: a folder that cannot be opened still becomes the current one, with
    // an empty table, and can be skipped.
    ShowFirstSymbols(folder);
    return true;
}

bool CAssDefineRules::ShowFirstSymbols(const QString &folder)
{
    m_symbols->clear();
    QStringList names, symbols;
    // Six securities at most are enough to show how the folder's symbols are written.
    if (!SetupWizardFiles::FirstSymbols(folder, 6, names, symbols))
        return false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto *row = new QTreeWidgetItem(m_symbols, {names.at(i), symbols.at(i)});
        row->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        // Each row overwrites the last, so the example ends up as the final symbol shown.
        m_exampleSymbol = symbols.at(i);
    }
    m_example->setText(m_exampleSymbol);
    updatePreview();
    return true;
}

void CAssDefineRules::CreateSymbolList()
{
    // The rules are read once per click, so all folders handled by one click get the same prefix,
    // suffix and filters.
    const SetupWizardFiles::Rules r = rules();
    if (!r.IsValid()) {
        UiPrompts::Message(this, QMessageBox::Critical, QStringLiteral("Enter valid range values!"));
        return;
    }
    // One click goes through every remaining folder when the rules apply to all.
    for (;;) {
        // Guards the index before at() below, for example when the page has no folders at all.
        if (m_currentDirectory < 0 || m_currentDirectory >= m_directories.size())
            return;
        m_symbols->clear();
        const QString path = SetupWizardFiles::CreateSymbolList(m_directories.at(m_currentDirectory), r);
        // A folder that cannot be opened ends the run and stays the current one, even with the
        // rules applied to all; the user can go on with the skip button.
        if (path.isEmpty())
            return;
        m_createdLists.append(path);
        // NextDirectory must stand first in the condition: it has to move on even when the box is
        // not ticked. With three folders and the box ticked, one click writes three lists and
        // stops when NextDirectory returns false; without the tick it writes one list and shows
        // the next folder.
        if (!NextDirectory() || !m_applyAll->isChecked())
            return;
    }
}

void CAssDefineRules::OnHelp()
{
    UiPrompts::Message(
        this, QMessageBox::Information,
        QStringLiteral("The translation table offers the ability to translate symbols from one format to another.\n\nA "
                       "translation rule is made up of two parts. The first part is the prefix field and the second part is "
                       "the suffix field.")
            + QStringLiteral("The rules are CASE SENSITIVE. The following are a few examples that will demonstrate the syntax.\n\n")
            + QStringLiteral("If all your metastock symbols are defined for the London Stock Exchange and have no identifying "
                             "suffixes you have to use the suffix\".L\".\n")
            + QStringLiteral("If you want to use German ticker symbols you have to use \".DE\" as suffix.\n")
            + QStringLiteral("If you want to convert from MetaStock Indices to Yahoo Indices you would enter ^ in the prefix "
                             "field and nothing in the suffix field."));
}

// Called by the wizard on "Next"; a false result keeps it on this page.
bool CAssDefineRules::validatePage()
{
    // True while a folder is still waiting; skipped folders count as done, just like those with a
    // list.
    if (m_currentDirectory < m_directories.size()) {
        UiPrompts::Message(this, QMessageBox::NoIcon,
                           QStringLiteral("You did not create a symbol list for each directory! Click on the \" Create "
                                          "download list\" button!"));
        initializePage();
        return false;
    }
    // Stored only once all folders are dealt with, so cancelling the wizard earlier leaves the
    // saved settings alone.
    TickhaulProfile::WriteProfileInt(Wizard, QStringLiteral("m_bClose"), m_close->isChecked() ? 1 : 0);
    TickhaulProfile::WriteProfileInt(Wizard, QStringLiteral("m_bVolume"), m_volume->isChecked() ? 1 : 0);
    TickhaulProfile::WriteProfileString(Wizard, QStringLiteral("m_strCloseFrom"), m_closeFrom->text());
    TickhaulProfile::WriteProfileString(Wizard, QStringLiteral("m_strCloseTo"), m_closeTo->text());
    TickhaulProfile::WriteProfileString(Wizard, QStringLiteral("m_strVolumeFrom"), m_volumeFrom->text());
    const QString path = TextHelpers::GetProgramDirectory() + QStringLiteral("/default.pfl");
    if (!SetupWizardFiles::WriteListPortfolio(path, m_createdLists)) {
        UiPrompts::Message(this, QMessageBox::Critical, QStringLiteral("Failed to open the file ") + path + u'!');
        return false;
    }
    // Sent only after the file has been written, since the receivers open it by this path.
    Q_EMIT portfolioCreated(path);
    return true;
}

int CAssDefineRules::nextId() const
{
    // Names the finish page outright instead of relying on the default, which goes to the next
    // higher page id.
    return CAssDL::Finished;
}
