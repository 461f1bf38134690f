/*
 * Shows a welcome screen with four large buttons and passes each click on to the main window,
 * which carries out the command. The third entry depends on the data source: it offers either a
 * text import or a download, and its caption, icon, enabled state and command follow the source
 * number read from the database. The constructor builds the widgets and sets that state once; a
 * data source refresh message sets it again later. The Close button also stores the start-up
 * screen picked in the combo. The main window is held by reference, so it must outlive this one,
 * and its menus must exist before this window is built.
 */
#include "charting/app/frmMainMenu.h"

#include "charting/app/AppStart.h"
#include "charting/app/frmMDI.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "charting/datasources/CVNDatabase.h"
#include "platform/searchable/SearchableCombo.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sizes given in twips are divided by this to get pixels: 9930 / 15 = 662 wide and 6060 / 15 = 404
// high.
constexpr int kTwipsPerPixel = 15;
// Also the answer when no database is open, so the third entry then falls back to the text import.
constexpr int32_t kOwnDatabase = 0;
constexpr int32_t kDownloaderSource = 5;
// The main window's commands behind the entries.
constexpr int32_t kDataWizard = 47;
constexpr int32_t kViewCharts = 25;
constexpr int32_t kFileImport = 2;
constexpr int32_t kDownload = 45;
// A start-up screen code as kept in the options, not a menu item number like those above.
constexpr int32_t kStartupThisMainMenu = 1;

// The third entry's heading for the downloader's folders and for any other source.
QString downloadHeading()
{
    return Language::GetString(1120, QStringLiteral("&Download Data"));
}

QString importHeading()
{
    return Language::GetString(306, QStringLiteral("&Import Data"));
}

QFrame *etchedLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Reads the icon and the menu items of the main window, so both must be set up first. The third
// entry's texts pass through several values on the way; SetImportItemStatus near the end settles
// them.
frmMainMenu::frmMainMenu(frmMDI &mainWindow, QWidget *parent) : QWidget(parent), m_main(mainWindow)
{
    setObjectName(QStringLiteral("frmMainMenu"));
    setWindowTitle(Language::GetString(299, QStringLiteral("Corvane Main Menu")));
    resize(9930 / kTwipsPerPixel, 6060 / kTwipsPerPixel);

    picCVN = new QLabel(this);
    picCVN->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picCVN->setPixmap(m_main.windowIcon().pixmap(32, 32));
    setWindowIcon(m_main.windowIcon());
    lblTitle = new QLabel(Language::GetMessage(1046, {AppStart::gsVersion}), this);
    // Without a text for message 1046 the title would stay blank, so an English one is filled in
    // with the same version.
    if (lblTitle->text().isEmpty())
        lblTitle->setText(QStringLiteral("Welcome to Corvane Version %1!").arg(AppStart::gsVersion));
    lblTitle->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    lblInfo = new QLabel(Language::GetString(1047, QString()), this);
    lblInfo->setWordWrap(true);

    struct Entry
    {
        int heading;
        const char *headingText;
        int description;
        const char *descriptionText;
        QStyle::StandardPixmap icon;
    };
    // The row order is a contract: cmdMenu_Click and EnableMenuItem address the entries by index,
    // and kImportEntry must remain the index of the import row. Moving a row means changing those
    // too.
    const Entry entries[kEntries] = {
        {308, "&Data Wizard", 304, "Setup your data source by following the steps contained in the Data Wizard.",
         QStyle::SP_FileDialogDetailedView},
        {307, "&View Charts", 303,
         "View the point && figure charts. If you haven't setup a data source you can simply view the sample charts provided with the application.",
         QStyle::SP_FileDialogContentsView},
        {306, "&Import Data", 302, "Import text file (or ASCII) data into Corvane.", QStyle::SP_ArrowDown},
        {14, "E&xit", 300, "Exit Corvane.", QStyle::SP_DialogCloseButton},
    };
    // Created without a parent; the window's layout takes ownership when the grid is added to it
    // below. The widgets in it already belong to this window.
    auto *grid = new QGridLayout;
    for (int index = 0; index < kEntries; ++index) {
        const Entry &entry = entries[index];
        lblMenuHeading[index] = new QLabel(Language::GetString(entry.heading, QString::fromUtf8(entry.headingText)), this);
        QFont headingFont = lblMenuHeading[index]->font();
        headingFont.setPointSizeF(9.75);
        headingFont.setBold(true);
        lblMenuHeading[index]->setFont(headingFont);
        cmdMenu[index] = new QPushButton(this);
        cmdMenu[index]->setIcon(style()->standardIcon(entry.icon));
        cmdMenu[index]->setIconSize(QSize(32, 32));
        cmdMenu[index]->setObjectName(QStringLiteral("cmdMenu%1").arg(index));
        // A label cannot be triggered itself, so the access key in the heading, such as the D of
        // "&Data Wizard", is handed to the button beside it.
        lblMenuHeading[index]->setBuddy(cmdMenu[index]);
        lblMenuDescription[index] = new QLabel(this);
        setDescription(index, Language::GetString(entry.description, QString::fromUtf8(entry.descriptionText)));
        lblMenuDescription[index]->setWordWrap(true);
        grid->addWidget(lblMenuHeading[index], index, 0);
        grid->addWidget(cmdMenu[index], index, 1);
        grid->addWidget(lblMenuDescription[index], index, 2);
        // The index is captured by value because the loop variable is gone by the time a button is
        // clicked.
        connect(cmdMenu[index], &QPushButton::clicked, this, [this, index] { cmdMenu_Click(index); });
    }
    grid->setColumnStretch(2, 1);
    // The headings' column keeps room for either caption of the third entry, so a change of the
    // data source leaves the descriptions their width rather than squeezing them.
    int headingWidth = 0;
    // Measures with the real label, after its bold font was set, since the width depends on the
    // font. The label is left with the download caption until SetImportItemStatus puts the right
    // one back.
    for (const QString &caption : {importHeading(), downloadHeading()}) {
        lblMenuHeading[kImportEntry]->setText(caption);
        headingWidth = std::max(headingWidth, lblMenuHeading[kImportEntry]->sizeHint().width());
    }
    grid->setColumnMinimumWidth(0, headingWidth);

    lblPrompt = new QLabel(Language::GetString(144, QStringLiteral("Default &Startup Screen:")), this);
    scboStartupScreen = new SearchableCombo(this);
    scboStartupScreen->setSorted(true);
    scboStartupScreen->setLimitToList(true);
    lblPrompt->setBuddy(scboStartupScreen);
    cmdClose = new QPushButton(Language::GetString(191, QStringLiteral("Close")), this);
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &frmMainMenu::cmdClose_Click);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(picCVN, 0, Qt::AlignTop);
    auto *titleBlock = new QVBoxLayout;
    titleBlock->addWidget(lblTitle);
    titleBlock->addWidget(lblInfo);
    top->addLayout(titleBlock, 1);
    layout->addLayout(top);
    layout->addWidget(etchedLine(this));
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(etchedLine(this));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblPrompt);
    bottom->addWidget(scboStartupScreen);
    bottom->addStretch(1);
    bottom->addWidget(cmdClose);
    layout->addLayout(bottom);

    // The options may not exist; 0 is then passed as the current choice.
    const clsCVNOptions *options = clsCVNOptions::current();
    DatabaseWindows::LoadStartupScreenCombo(scboStartupScreen, true, options ? options->nStartupScreen : 0);
    // Must follow the creation of all entry widgets and the measuring above. The wizard and chart
    // entries are set just once, below, while this one is set again on a refresh; Exit stays
    // enabled.
    SetImportItemStatus();
    // The commands whose windows the program lacks cannot be started from here either.
    EnableMenuItem(0, m_main.GetMenu(kDataWizard) && m_main.GetMenu(kDataWizard)->isEnabled());
    EnableMenuItem(1, m_main.GetMenu(kViewCharts) && m_main.GetMenu(kViewCharts)->isEnabled());
}

// Asks the database anew at each call and keeps no copy, so a changed source is seen at once.
int32_t frmMainMenu::directDataSource() const
{
    return m_main.database() ? m_main.database()->DirectDataSource() : kOwnDatabase;
}

// Reacts to the data source message alone and returns false whatever the message; force makes no
// difference.
bool frmMainMenu::RefreshForm(int32_t message, bool force)
{
    (void)force;
    if (message == RefreshMessage::RefreshDataSource)
        SetImportItemStatus();
    return false;
}

// Three cases: source 5 gives the download entry with command 45, source 0 the import entry with
// command 2, and any other, say 3, shows the import entry disabled.
void frmMainMenu::SetImportItemStatus()
{
    const int32_t source = directDataSource();
    if (source == kDownloaderSource) {
        lblMenuHeading[kImportEntry]->setText(downloadHeading());
        setDescription(kImportEntry, Language::GetString(1121, QStringLiteral("Download the latest prices with the quote downloader.")));
        cmdMenu[kImportEntry]->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    } else {
        lblMenuHeading[kImportEntry]->setText(importHeading());
        setDescription(kImportEntry, Language::GetString(302, QStringLiteral("Import text file (or ASCII) data into Corvane.")));
        cmdMenu[kImportEntry]->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    }
    bool enabled = source == kOwnDatabase || source == kDownloaderSource;
    const int32_t command = source == kDownloaderSource ? kDownload : kFileImport;
    // The item is looked up before it is used: GetMenu may return null, and the entry is then
    // disabled rather than the pointer followed.
    enabled = enabled && m_main.GetMenu(command) && m_main.GetMenu(command)->isEnabled();
    EnableMenuItem(kImportEntry, enabled);
    // Comes last because the height is worked out from the texts just set.
    fitFrameToText();
}

// Only grows the frame, never shrinks it. During construction the window is not yet visible, so
// the call from there returns early.
void frmMainMenu::fitFrameToText()
{
    // An open window grows when a new description wraps to more lines than there is room for.
    QWidget *frame = parentWidget();
    if (!frame || !isVisible() || !layout())
        return;
    // Wrapped labels need more height the narrower they are, so the height is asked for at the
    // present width where the layout supports it.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                      : layout()->totalMinimumSize().height();
    // Adds just the shortfall to the frame, which keeps the room its title bar and borders take:
    // with 430 needed and 404 present, the frame grows by 26.
    if (needed > height())
        frame->resize(frame->width(), frame->height() + needed - height());
}

void frmMainMenu::setDescription(int index, const QString &caption)
{
    // A caption's "&&" shows one ampersand; a description has no access key.
    QString text = caption;
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    lblMenuDescription[index]->setText(text);
}

// Switches the three widgets of a row together so that it greys out as a whole. A disabled button
// sends no click, so cmdMenu_Click needs no check of its own.
void frmMainMenu::EnableMenuItem(int index, bool enabled)
{
    lblMenuHeading[index]->setEnabled(enabled);
    cmdMenu[index]->setEnabled(enabled);
    lblMenuDescription[index]->setEnabled(enabled);
}

// The source is read again at the click to pick the third entry's command, by the same test
// SetImportItemStatus uses for the caption. The default case is Exit, index 3.
void frmMainMenu::cmdMenu_Click(int index)
{
    switch (index) {
    case 0: m_main.MenuClicked(kDataWizard); break;
    case 1: m_main.MenuClicked(kViewCharts); break;
    case kImportEntry:
        m_main.MenuClicked(directDataSource() == kDownloaderSource ? kDownload : kFileImport);
        break;
    default: m_main.ExitApplication(); break;
    }
}

// The one place where the combo's choice is read and stored; closing the window by other means
// leaves the option as it was. With nothing selected the position is -1 and the window simply
// closes.
void frmMainMenu::cmdClose_Click()
{
    const int position = scboStartupScreen->currentIndex();
    clsCVNOptions *options = clsCVNOptions::current();
    if (position >= 0 && options) {
        // The code comes from the entry's data, as the position in a sorted list says nothing
        // about it.
        const int32_t code = scboStartupScreen->entryData(position);
        options->nStartupScreen = code;
        options->SaveOptions();
        // Code 1 is this very menu, so it is only stored. Any other code calls up the start-up
        // screen right away, after the option is saved and before this window closes.
        if (code != kStartupThisMainMenu)
            m_main.ShowStartupScreen();
    }
    // Closing the window closes its frame in the main window's area too.
    if (parentWidget())
        parentWidget()->close();
    else
        close();
}
