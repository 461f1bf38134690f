/*
 * Leads the user through choosing and setting up a data source, one page at a time inside a single
 * window. m_state holds the current page, while m_flow supplies that page's texts, keeps the radio
 * choices and decides which page follows. moveNext stores what the page being left has changed,
 * records that page in m_history and switches; moveBack returns along the same trail. After either
 * move EnableState must show the new page before EnableButtons judges it. Folder, portfolio and
 * text file settings are stored along the way, but the chosen source and the sample data deletion
 * wait for finish. m_loading mutes most change handlers while the constructor fills the controls.
 */
#include "charting/setup/frmWizard.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/setup/DataWizardStates.h"
#include "charting/setup/OutsideSourceSettings.h"
#include "charting/setup/SetupPageControls.h"
#include "platform/searchable/SearchableCombo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

using S = DataWizardStates::State;

// The source number under which the folder page loads, checks and stores its folder. It is also
// what sourceOfOption gives for option 1.
constexpr int32_t kMetaStockSource = 1;
// Converts design sizes in twips to pixels at 96 dots per inch: 1440 / 96 = 15, so the minimum
// size of 7620 by 4650 becomes 508 by 310 pixels.
constexpr int32_t kTwipsPerPixel = 15;

using SetupPageControls::etchedLine;
using SetupPageControls::text;
using SetupPageControls::wrappedLabel;

// True for a file as well as a folder, since only existence is tested. Callers trim the text
// first, so a box holding only spaces counts as empty.
bool namesExistingEntry(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

// m_ms is built from m_hooks, not from the parameter, which has already been moved from. For this
// to work m_hooks must be declared before m_ms in the class.
frmWizard::frmWizard(Hooks hooks, QWidget *parent)
    : QDialog(parent), m_hooks(std::move(hooks)), m_ms(m_hooks.setup.metastock)
{
    setObjectName(QStringLiteral("frmWizard"));
    setModal(true);
    setWindowTitle(text(391, "Data Wizard"));
    buildControls();
    // The window's designed size, grown where this platform's fonts need more room.
    setMinimumSize(7620 / kTwipsPerPixel, 4650 / kTwipsPerPixel);
    // The size must be set before the move below, because the centring uses rect(). On a screen
    // with 1920 by 1080 free pixels, a 680 by 460 window lands at 959 - 339 = 620 across and 539 -
    // 229 = 310 down.
    resize(680, 460);
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // A rejected folder keeps the user on the page with the focus in the box.
    m_ms.services().showFolderPage = [this] { m_txtMetaDir->setFocus(); };

    // From here until the flag drops, filling the controls is not taken for user input: the
    // MetaStock folder and the TC2000 list stay unmarked, and EnableState ticks no option.
    m_loading = true;
    DataWizardStates::Initialise(m_flow, m_hooks.downloadCaption, m_hooks.dataMenuCaption);
    m_state = S::kWelcome;
    m_history.fill(0);
    m_historyIndex = 0;
    // Slot 0 is a filler that is never meant to be shown. moveNext raises the index before it
    // writes, so real pages start at slot 1, and Back is disabled on the welcome page where the
    // index is 0 again.
    m_history[0] = -1;
    EnableState();
    EnableButtons();

    m_tc2000Changed = false;
    LoadTC2000List();
    // Set while m_loading is still true, so the stored folder does not count as an edit and Next
    // will not store it again unless the user touches it.
    setMetaDirText(m_hooks.setup.metastock.msRootDir ? m_hooks.setup.metastock.msRootDir(kMetaStockSource)
                                                      : QString());
    // The combo gets its entries before LoadTextFileSettings runs, because that call works on the
    // filled combo to show the stored format.
    for (const auto &[name, id] : m_hooks.setup.formats)
        m_scboDataFormat->addEntry(name, id);
    LoadTextFileSettings();
    m_loading = false;
}

frmWizard::~frmWizard() = default;

// Translates a radio button index into a source number: option 0 stands for source 5, options 1 to
// 4 for the same number, and anything else, such as the -1 of no choice, gives 0. optionOfSource
// is the inverse, so the two must be changed together.
int32_t frmWizard::sourceOfOption(int32_t option)
{
    if (option == 0)
        return 5;
    return option >= 1 && option <= 4 ? option : 0;
}

// Returns -1 for a source that has no radio button, including 0. EnableState then ticks nothing,
// and Next stays disabled until the user chooses.
int32_t frmWizard::optionOfSource(int32_t source)
{
    if (source == 5)
        return 0;
    return source >= 1 && source <= 4 ? source : -1;
}

QString frmWizard::linkAddress(const QString &linkText)
{
    // Text containing an @ is taken for a mail address and gets the mailto: scheme; other text is
    // passed on unchanged.
    return linkText.contains(u'@') ? QStringLiteral("mailto:") + linkText : linkText;
}

void frmWizard::buildControls()
{
    auto *picWiz = new QLabel(this);
    picWiz->setObjectName(QStringLiteral("picWiz"));
    picWiz->setFixedWidth(1890 / kTwipsPerPixel);
    picWiz->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A plain label does not paint its own background, so without this the highlight colour set in
    // the palette below would not show.
    picWiz->setAutoFillBackground(true);
    QPalette picture = picWiz->palette();
    picture.setColor(QPalette::Window, picture.color(QPalette::Highlight));
    picWiz->setPalette(picture);
    // An icon may deliver a smaller pixmap than the one asked for, so the result is scaled up to
    // 96 pixels to fill the panel evenly.
    picWiz->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(96, 96).scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picWiz->setContentsMargins(0, 24, 0, 0);

    // The page's name stands above its frame in a large bold font; the frame's contents keep
    // the window's own font.
    m_lblTitle = new QLabel(this);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = m_lblTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(13.5);
    m_lblTitle->setFont(bold);
    m_fraWiz = new QFrame(this);
    m_fraWiz->setObjectName(QStringLiteral("fraWiz"));
    m_fraWiz->setFrameShape(QFrame::StyledPanel);
    auto *frameLayout = new QVBoxLayout(m_fraWiz);

    m_lblInfo = wrappedLabel(QString(), m_fraWiz);
    auto *hyperRow = new QHBoxLayout;
    m_lblHyper = new QLabel(text(393, "http://www.corvane.example/cvn/DataExisting.htm"), m_fraWiz);
    m_lblHyper->setObjectName(QStringLiteral("lblHyper"));
    QFont link = m_lblHyper->font();
    link.setUnderline(true);
    m_lblHyper->setFont(link);
    QPalette blue = m_lblHyper->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    m_lblHyper->setPalette(blue);
    m_lblHyper->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so eventFilter watches for the mouse release and treats it as
    // the click.
    m_lblHyper->installEventFilter(this);
    m_cmdHyper = new QPushButton(text(17, "&Copy"), m_fraWiz);
    hyperRow->addWidget(m_lblHyper, 1);
    hyperRow->addWidget(m_cmdHyper);

    m_picOptions = new QWidget(m_fraWiz);
    auto *optionsLayout = new QVBoxLayout(m_picOptions);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < kOptions; ++i) {
        auto *option = new QRadioButton(m_picOptions);
        option->setObjectName(QStringLiteral("optWhich%1").arg(i));
        group->addButton(option, i);
        optionsLayout->addWidget(option);
        // clicked comes from the user's action and not from setChecked, so ticking a button in
        // code does not reach this handler. tickOption calls it explicitly for that reason.
        connect(option, &QRadioButton::clicked, this, [this, i] { optWhich_Click(i); });
        m_optWhich[static_cast<size_t>(i)] = option;
    }

    m_chkDeleteSampleData = new QCheckBox(text(392, "Delete Sample Data"), m_fraWiz);
    m_chkDeleteSampleData->setChecked(true);

    m_picMS = buildMetaStockPage();
    m_picTC2000 = buildTC2000Page();
    m_picTextFiles = buildTextFilesPage();

    frameLayout->addWidget(m_lblInfo);
    frameLayout->addLayout(hyperRow);
    frameLayout->addWidget(m_picOptions);
    frameLayout->addWidget(m_chkDeleteSampleData);
    frameLayout->addWidget(m_picMS);
    frameLayout->addWidget(m_picTC2000);
    frameLayout->addWidget(m_picTextFiles);
    frameLayout->addStretch(1);

    m_cmdSwitch[kBack] = new QPushButton(text(398, "< &Back"), this);
    m_cmdSwitch[kNext] = new QPushButton(text(396, "&Next >"), this);
    m_cmdSwitch[kCancel] = new QPushButton(text(115, "&Cancel"), this);
    // Created last of the four on purpose: EnableButtons tests this pointer to learn whether all
    // the buttons exist yet.
    m_cmdSwitch[kFinish] = new QPushButton(text(397, "&Finish"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdSwitch[kBack]);
    // Next and Finish share one place: one of the two shows.
    buttons->addWidget(m_cmdSwitch[kNext]);
    buttons->addWidget(m_cmdSwitch[kFinish]);
    buttons->addWidget(m_cmdSwitch[kCancel]);
    m_cmdSwitch[kFinish]->hide();
    for (int i = 0; i < 4; ++i) {
        // Inside a dialog, push buttons are auto-default unless told otherwise. Turning that off
        // keeps Enter in a text box from pressing Back, Next, Cancel or Finish.
        m_cmdSwitch[static_cast<size_t>(i)]->setAutoDefault(false);
        connect(m_cmdSwitch[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { cmdSwitch_Click(i); });
    }

    auto *right = new QVBoxLayout;
    right->addWidget(m_lblTitle);
    right->addWidget(m_fraWiz, 1);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(picWiz);
    layout->addLayout(right, 1);

    connect(m_cmdHyper, &QPushButton::clicked, this, &frmWizard::cmdHyper_Click);
}

QWidget *frmWizard::buildMetaStockPage()
{
    auto *page = new QWidget(m_fraWiz);
    page->setObjectName(QStringLiteral("picMS"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        m_cmdMeta[static_cast<size_t>(i)] = new QPushButton(page);
    m_cmdMeta[0]->setText(text(330, "&Find..."));
    m_cmdMeta[1]->setText(text(328, "&Advanced..."));
    m_cmdMeta[2]->setText(QStringLiteral("..."));
    m_cmdMeta[2]->setFixedWidth(m_cmdMeta[2]->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(m_cmdMeta[0], 0, Qt::AlignTop);
    findRow->addWidget(wrappedLabel(text(394, "Click the Find button if you would like Corvane to search your hard "
                                              "disk for Metastock data and configure Corvane appropriately."),
                                    page),
                       1);
    m_txtMetaDir = new QLineEdit(page);
    m_txtMetaDir->setObjectName(QStringLiteral("txtMetaDir"));
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_txtMetaDir, 1);
    folderRow->addWidget(m_cmdMeta[2]);
    auto *advancedRow = new QHBoxLayout;
    advancedRow->addWidget(m_cmdMeta[1], 0, Qt::AlignTop);
    advancedRow->addWidget(wrappedLabel(text(335, "Click the Advanced button if you would like to manually specify "
                                                  "individual Metastock folders, or if you would like to change the "
                                                  "default portfolio names for your Metastock data."),
                                        page),
                           1);
    layout->addLayout(findRow);
    layout->addWidget(etchedLine(page));
    layout->addWidget(wrappedLabel(text(336, "To configure your Metastock data manually, please specify the location "
                                             "of your Metastock data files. If the folder you specify contains sub "
                                             "folders they will automatically be included."),
                                   page));
    layout->addWidget(new QLabel(text(395, "Metastock Folder:"), page));
    layout->addLayout(folderRow);
    layout->addWidget(etchedLine(page));
    layout->addLayout(advancedRow);

    // Also fires when setMetaDirText changes the box in code, so outside loading such a change is
    // marked like typing. The buttons are judged again each time because Next depends on whether
    // the folder exists.
    connect(m_txtMetaDir, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            m_ms.msRootDirChanged = true;
        EnableButtons();
    });
    m_txtMetaDir->installEventFilter(this);
    for (int i = 0; i < 3; ++i)
        connect(m_cmdMeta[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { cmdMeta_Click(i); });
    return page;
}

QWidget *frmWizard::buildTC2000Page()
{
    auto *page = new QWidget(m_fraWiz);
    page->setObjectName(QStringLiteral("picTC2000"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_lstTC2000 = new QListWidget(page);
    m_cmdTC2000[0] = new QPushButton(text(332, "Select &All"), page);
    m_cmdTC2000[1] = new QPushButton(text(331, "&Clear"), page);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdTC2000[0]);
    buttons->addWidget(m_cmdTC2000[1]);
    buttons->addStretch(1);
    layout->addWidget(SetupPageControls::unavailableLabel(2, page));
    layout->addWidget(new QLabel(text(339, "Select the TC2000 portfolio types to include:"), page));
    layout->addWidget(m_lstTC2000);
    layout->addLayout(buttons);

    // Ticking or unticking an entry arrives here as an item change. The loading check keeps the
    // initial fill from causing a needless save when the page is left.
    connect(m_lstTC2000, &QListWidget::itemChanged, this, [this] {
        if (!m_loading)
            m_tc2000Changed = true;
    });
    connect(m_cmdTC2000[0], &QPushButton::clicked, this, [this] { setAllTC2000(true); });
    connect(m_cmdTC2000[1], &QPushButton::clicked, this, [this] { setAllTC2000(false); });
    return page;
}

QWidget *frmWizard::buildTextFilesPage()
{
    auto *page = new QWidget(m_fraWiz);
    page->setObjectName(QStringLiteral("picTextFiles"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *lblFolder = new QLabel(text(1086, "T&ext File Folder:"), page);
    m_txtTextFileFolder = new QLineEdit(page);
    lblFolder->setBuddy(m_txtTextFileFolder);
    m_cmdTextFileFolder = new QPushButton(QStringLiteral("..."), page);
    m_cmdTextFileFolder->setFixedWidth(m_cmdTextFileFolder->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_txtTextFileFolder, 1);
    folderRow->addWidget(m_cmdTextFileFolder);
    auto *lblFormat = new QLabel(text(1087, "Te&xt File Data Format:"), page);
    m_scboDataFormat = new SearchableCombo(page);
    m_scboDataFormat->setSorted(true);
    m_scboDataFormat->setLimitToList(true);
    lblFormat->setBuddy(m_scboDataFormat);
    layout->addWidget(lblFolder);
    layout->addLayout(folderRow);
    layout->addWidget(lblFormat);
    layout->addWidget(m_scboDataFormat);

    // Marked while loading too: a loaded folder is stored again on Next.
    connect(m_txtTextFileFolder, &QLineEdit::textChanged, this, [this] {
        m_textFileChanged = true;
        EnableButtons();
    });
    connect(m_scboDataFormat, &SearchableCombo::itemSelected, this, [this] {
        m_textFileChanged = true;
        EnableButtons();
    });
    // Typing in the combo changes whether its text matches a listed format, so Next is judged
    // again on every text change. Only a selected item marks the settings as changed here.
    connect(m_scboDataFormat, &QComboBox::currentTextChanged, this, [this] { EnableButtons(); });
    connect(m_scboDataFormat, &QComboBox::editTextChanged, this, [this] { EnableButtons(); });
    connect(m_cmdTextFileFolder, &QPushButton::clicked, this, &frmWizard::cmdTextFileFolder_Click);
    return page;
}

// Gives null when no hook is set. The load and save methods test for that and then do nothing,
// leaving the controls as they are.
JetDatabase *frmWizard::database() const
{
    return m_hooks.setup.database ? m_hooks.setup.database() : nullptr;
}

// Handles two things the widgets do not offer themselves: clicking the link label, and Enter in
// the folder box. Returning true consumes the event, so Enter there never travels on to the
// dialog; everything else takes the normal path.
bool frmWizard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lblHyper && event->type() == QEvent::MouseButtonRelease) {
        lblHyper_Click();
        return true;
    }
    if (watched == m_txtMetaDir && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_ms.msRootDirChanged) {
                // The box is rewritten in normalised form first, so that what is validated and
                // stored is exactly what the user sees.
                setMetaDirText(MSFolderSettings::normalise(m_txtMetaDir->text()));
                ValidateAndSaveMetaDir();
            }
            focusNextChild();
            return true;
        }
        // A key that carries text counts as an edit even if the box's content ends up the same, so
        // Next validates the folder again. Arrow keys carry no text and leave the flag alone.
        if (!key->text().isEmpty())
            m_ms.msRootDirChanged = true;
    }
    return QDialog::eventFilter(watched, event);
}

// Rebuilds the window for m_state: title, options, texts and the one settings page that belongs to
// it. It does not set the navigation buttons for every page, so callers follow it with
// EnableButtons.
void frmWizard::EnableState()
{
    ErrorScope err(QStringLiteral("frmWizard.EnableState"));
    err.step(10, [&] {
        const int32_t s = m_state;
        m_lblTitle->setText(m_flow.Name(s));
        const bool options = m_flow.IsTickBox(s);
        m_picOptions->setVisible(options);
        // Unticked one by one: the group would keep one ticked.
        for (QRadioButton *option : m_optWhich)
            option->group()->setExclusive(false);
        for (int i = 0; i < kOptions; ++i) {
            QRadioButton *option = m_optWhich[static_cast<size_t>(i)];
            option->setVisible(options);
            QString caption = m_flow.GetTickText(s, static_cast<int16_t>(i));
            // On the source page an option whose source is unavailable gets a mark after its
            // caption and a note as tooltip, but it can still be chosen.
            if (s == S::kSelectDataSource && DDSSetup::unavailable(sourceOfOption(i)))
                caption += u' ' + DDSSetup::unavailableMark(sourceOfOption(i));
            option->setText(caption);
            option->setToolTip(s == S::kSelectDataSource ? DDSSetup::unavailableNote(sourceOfOption(i)) : QString());
            option->setChecked(false);
        }
        // Made exclusive again only after every button is unticked and before one is ticked, so
        // that the user can pick just one from here on.
        m_optWhich[0]->group()->setExclusive(true);
        // A choice made earlier in this run wins, so going back shows what the user picked.
        // Otherwise the source page starts from the source now in use. With source 5 in use, for
        // example, option 0 is ticked.
        if (!m_loading) {
            const int32_t recorded = m_flow.GetOption(s);
            if (recorded >= 0 && recorded < kOptions)
                tickOption(recorded);
            else if (s == S::kSelectDataSource && m_hooks.setup.facade.directDataSource) {
                const int32_t option = optionOfSource(m_hooks.setup.facade.directDataSource());
                if (option >= 0)
                    tickOption(option);
            }
        }
        m_lblInfo->setText(m_flow.GetText(s));
        EnableMeta(s == S::kMetaStock);
        EnableText(s == S::kTextFiles);
        EnableTC2000(s == S::kTC2000);
        if (s == S::kOtherSoftware)
            m_lblHyper->setText(m_flow.GetHyperText(S::kOtherSoftware));
        // This must stay after the three page calls above. Each of them sets the visibility of the
        // info label anew, and the last call decides the result.
        EnableHyperLink(s == S::kOtherSoftware);
        m_chkDeleteSampleData->setVisible(s == S::kDeleteSampleData);
    });
}

// Ticks a button and records it in m_flow as if the user had clicked it. Without the second step
// finish and moveNext's successor page would not agree with what is shown after a return to the
// page.
void frmWizard::tickOption(int index)
{
    m_optWhich[static_cast<size_t>(index)]->setChecked(true);
    optWhich_Click(index);
}

// Returns the lowest ticked index, or -1 when nothing is ticked, which both EnableButtons and
// moveNext treat as not ready to go on.
int frmWizard::tickedOption() const
{
    for (int i = 0; i < kOptions; ++i)
        if (m_optWhich[static_cast<size_t>(i)]->isChecked())
            return i;
    return -1;
}

void frmWizard::EnableHyperLink(bool visible)
{
    m_lblHyper->setVisible(visible);
    m_cmdHyper->setVisible(visible);
    m_lblInfo->setVisible(true);
}

void frmWizard::EnableButtons()
{
    // Text boxes and combos are connected before the navigation buttons are made, so a change
    // signal during construction could arrive here too early.
    if (!m_cmdSwitch[kFinish])
        return;
    // Back and Next are allowed unless the page says otherwise. The source, MetaStock and text
    // file pages hold Next back until their input is usable; the two closing pages swap Next for
    // Finish.
    bool back = true;
    bool next = true;
    bool finish = false;
    switch (m_state) {
    case S::kWelcome: back = false; break;
    case S::kSelectDataSource: next = tickedOption() >= 0; break;
    case S::kMetaStock: next = MetastockInfoValid(kMetaStockSource); break;
    case S::kTextFiles: next = TextFileInfoValid(); break;
    case S::kOtherSoftware:
    case S::kComplete:
        next = false;
        finish = true;
        break;
    default: break;
    }
    m_cmdSwitch[kBack]->setEnabled(back);
    m_cmdSwitch[kNext]->setEnabled(next);
    m_cmdSwitch[kNext]->setVisible(!finish);
    m_cmdSwitch[kFinish]->setVisible(finish);
}

void frmWizard::cmdSwitch_Click(int index)
{
    switch (index) {
    case kBack: moveBack(); break;
    case kNext: moveNext(); break;
    case kCancel: reject(); break;
    case kFinish: finish(); break;
    default: break;
    }
}

// Takes the page at the current index and then steps the index down. After Welcome and the source
// page, slots 1 and 2 hold those two: the first Back reads slot 2, the second reads slot 1 and
// leaves the index at 0.
void frmWizard::moveBack()
{
    m_state = m_history[static_cast<size_t>(m_historyIndex)];
    if (m_historyIndex > 0)
        --m_historyIndex;
    EnableState();
    EnableButtons();
}

// Stores the page being left before anything moves. If the folder is refused or a required option
// is missing, it returns early with the state and the history untouched.
void frmWizard::moveNext()
{
    const int32_t left = m_state;
    int option = 0;
    switch (left) {
    case S::kMetaStock:
        if (m_ms.msRootDirChanged && !ValidateAndSaveMetaDir())
            return;
        break;
    case S::kTC2000:
        if (m_tc2000Changed)
            SaveTC2000();
        break;
    case S::kTextFiles:
        if (m_textFileChanged)
            SaveTextFileSettings();
        break;
    // Only remembered here; the deletion itself waits for finish, so the user can still go back
    // and untick it.
    case S::kDeleteSampleData: m_deleteSampleData = m_chkDeleteSampleData->isChecked(); break;
    default:
        // Pages without options leave option at 0, and that is what WhatisNext then receives for
        // them.
        if (m_flow.IsTickBox(left)) {
            option = tickedOption();
            if (option < 0) {
                EnableButtons();
                return;
            }
        }
        break;
    }
    // The index stops at the last slot, so a longer walk overwrites that slot rather than running
    // past the end of the array.
    if (m_historyIndex < kHistorySlots - 1)
        ++m_historyIndex;
    m_history[static_cast<size_t>(m_historyIndex)] = left;
    m_state = m_flow.WhatisNext(left, static_cast<int16_t>(option));
    EnableState();
    EnableButtons();
}

// Applies the choices in a fixed order: switch the source, delete the sample charts, refresh the
// data, refresh the forms, then close. A step that reports failure ends the sequence at that point
// and leaves the wizard open.
void frmWizard::finish()
{
    ErrorScope err(QStringLiteral("frmWizard.cmdSwitch_Click"));
    const DDSSetup::Facade &facade = m_hooks.setup.facade;
    // Cleared first so that the test after the switch sees only an abort raised during this run,
    // not one left over from earlier work.
    CorvaneGen::gbAbort = false;
    // Read from m_flow rather than from the buttons, because the source page is no longer the one
    // showing. No recorded choice gives source 0, which also rules out deleting the sample charts.
    const int32_t source = sourceOfOption(m_flow.GetOption(S::kSelectDataSource));
    if (!err.step(10, [&] {
            if (source != facade.directDataSource())
                facade.setDirectDataSource(source);
        }))
        return;
    if (CorvaneGen::gbAbort)
        return;
    if (!err.step(20, [&] {
            if (source != 0 && m_deleteSampleData && m_hooks.deleteSampleCharts)
                m_hooks.deleteSampleCharts(this);
        }))
        return;
    if (!err.step(30, [&] {
            // Asked again after the switch, so the decision rests on the source really in use.
            // Only sources 1 and 5 lead to the MetaStock refresh, and only when one is required.
            const int32_t inUse = facade.directDataSource();
            if ((inUse == 1 || inUse == 5) && facade.metastockRefreshRequired())
                facade.refreshMetastockCharts();
        }))
        return;
    if (!err.step(40, [&] { facade.refreshDirectDataSource(); }))
        return;
    if (!err.step(50, [&] {
            if (m_hooks.setup.pages.refreshForms)
                m_hooks.setup.pages.refreshForms(DDSSetup::kRefreshDataSource);
        }))
        return;
    accept();
    // Runs after accept, when the wizard has already been dismissed, unlike the form refresh
    // above, which happens while it is still open.
    if (m_hooks.setup.pages.refreshWindows)
        m_hooks.setup.pages.refreshWindows();
}

// Records the choice under the current page, so m_state must already be the page whose buttons are
// showing.
void frmWizard::optWhich_Click(int index)
{
    if (m_loading)
        return;
    m_flow.SetOptionTick(m_state, index);
    EnableButtons();
}

void frmWizard::lblHyper_Click()
{
    if (m_loading || !m_hooks.openLink)
        return;
    // Whether the link opened is not reported.
    m_hooks.openLink(linkAddress(m_lblHyper->text()));
}

void frmWizard::cmdHyper_Click()
{
    // Copies the text as displayed, without the mailto: prefix that linkAddress adds when the link
    // is opened.
    if (m_hooks.copyText)
        m_hooks.copyText(m_lblHyper->text());
    if (m_hooks.notify)
        m_hooks.notify(text(860, "Copy Web Address"),
                       text(859, "This web address has been copied to the clipboard. Please open a web browser and "
                                 "paste this address into the address section of your browser."));
}

void frmWizard::EnableMeta(bool visible)
{
    m_picMS->setVisible(visible);
    m_lblInfo->setVisible(!visible);
}

void frmWizard::EnableTC2000(bool visible)
{
    m_picTC2000->setVisible(visible);
    m_lblInfo->setVisible(!visible);
}

void frmWizard::EnableText(bool visible)
{
    m_picTextFiles->setVisible(visible);
    m_lblInfo->setVisible(!visible);
}

void frmWizard::LoadTC2000List()
{
    if (JetDatabase *db = database())
        SetupPageControls::loadTC2000List(m_lstTC2000, *db, m_hooks.setup.tc2000TypeString);
}

void frmWizard::setAllTC2000(bool include)
{
    // Set explicitly, so pressing either button leads to a save on Next even if every entry
    // already had the wanted tick.
    m_tc2000Changed = true;
    SetupPageControls::setAllTicked(m_lstTC2000, include);
}

void frmWizard::SaveTC2000()
{
    // The wizard offers no stocks / funds choice and leaves the stored one alone.
    if (JetDatabase *db = database())
        OutsideSourceSettings::SaveTC2000(*db, SetupPageControls::tc2000Entries(m_lstTC2000), std::nullopt);
}

void frmWizard::LoadTextFileSettings()
{
    if (JetDatabase *db = database())
        SetupPageControls::loadTextFileSettings(*db, m_txtTextFileFolder, m_scboDataFormat, m_hooks.setup.formatId);
}

void frmWizard::SaveTextFileSettings()
{
    if (JetDatabase *db = database())
        SetupPageControls::saveTextFileSettings(*db, m_txtTextFileFolder, m_scboDataFormat,
                                                m_hooks.setup.formatFileName);
}

// Next is allowed either by an existing path in the box or by folders already registered for the
// source, so the box may stay empty when such rows exist.
bool frmWizard::MetastockInfoValid(int32_t source) const
{
    if (namesExistingEntry(m_txtMetaDir->text().trimmed()))
        return true;
    return m_hooks.setup.folderRowsExist && m_hooks.setup.folderRowsExist(source);
}

// Both parts must hold: the folder exists and the combo's text equals a listed format.
// MatchFixedString compares whole strings without regard to case, so a format typed in other
// capitals still passes.
bool frmWizard::TextFileInfoValid() const
{
    return namesExistingEntry(m_txtTextFileFolder->text().trimmed())
           && m_scboDataFormat->findText(m_scboDataFormat->currentText(), Qt::MatchFixedString) >= 0;
}

// A false result keeps moveNext on the page and keeps the Advanced window from opening.
bool frmWizard::ValidateAndSaveMetaDir()
{
    return m_ms.ValidateAndSaveMSRootDir(m_txtMetaDir->text(), kMetaStockSource, MSFolderSettings::StoreRule::Always);
}

// Equal text is left alone, because setText would move the cursor and clear the undo history. A
// different text fires textChanged, which marks the folder as changed unless m_loading is set.
void frmWizard::setMetaDirText(const QString &folder)
{
    if (m_txtMetaDir->text() != folder)
        m_txtMetaDir->setText(folder);
}

void frmWizard::cmdMeta_Click(int index)
{
    switch (index) {
    case 0: {
        if (!m_hooks.setup.newFinder || !m_hooks.setup.folderRowsExist)
            return;
        auto [finder, found] = m_hooks.setup.newFinder();
        // Remembered because Find works on the same m_ms and may alter the flag. Restoring it
        // below keeps an edit that was pending before the search from being lost.
        const bool changed = m_ms.msRootDirChanged;
        const QString reloaded = m_ms.Find(m_hooks.setup.folderRowsExist(kMetaStockSource), kMetaStockSource,
                                           m_txtMetaDir->text(), finder, found, 714);
        setMetaDirText(reloaded);
        m_ms.msRootDirChanged = m_ms.msRootDirChanged || changed;
        EnableButtons();
        break;
    }
    case 1:
        // A pending edit is stored before the other window opens, so both work from the same
        // folder; if it is refused, the window is not shown.
        if (m_ms.msRootDirChanged && !ValidateAndSaveMetaDir())
            return;
        if (m_hooks.setup.showAdvanced)
            m_hooks.setup.showAdvanced(kMetaStockSource);
        // Folders registered there may allow Next.
        EnableButtons();
        break;
    case 2: {
        // The dialog starts from the box's folder, or from the one last chosen when the box is
        // empty. m_lastFolder is shared with cmdTextFileFolder_Click, so a choice on one page
        // helps on the other.
        QString start = m_txtMetaDir->text();
        if (start.isEmpty())
            start = m_lastFolder;
        QString chosen = m_hooks.setup.chooseFolder ? m_hooks.setup.chooseFolder(start) : QString();
        if (chosen.isEmpty())
            return;
        chosen = MSFolderSettings::normalise(chosen);
        setMetaDirText(chosen);
        ValidateAndSaveMetaDir();
        // setMetaDirText has just raised the flag through textChanged. The folder has already gone
        // through ValidateAndSaveMetaDir, so Next is not made to repeat that.
        m_ms.msRootDirChanged = false;
        m_lastFolder = chosen;
        break;
    }
    default: break;
    }
}

void frmWizard::cmdTextFileFolder_Click()
{
    QString start = m_txtTextFileFolder->text();
    if (start.isEmpty())
        start = m_lastFolder;
    const QString chosen = m_hooks.setup.chooseFolder ? m_hooks.setup.chooseFolder(start) : QString();
    if (chosen.isEmpty())
        return;
    // Brought into the stored form before the comparison, so choosing the folder already shown
    // does not count as a change. A different one fires textChanged, which marks the settings for
    // saving and updates Next.
    const QString folder = OutsideSourceSettings::formatFolder(chosen);
    if (m_txtTextFileFolder->text() != folder)
        m_txtTextFileFolder->setText(folder);
    m_lastFolder = folder;
}
