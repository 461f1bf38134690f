/*
 * Runs the dialog in which the user picks a direct data source and sets up the folders and types
 * each source needs. The constructor builds the five pages and fills them from the hooks and the
 * database; later edits raise changed flags in m_ms and m_setup. OK passes the pages' save
 * functions to m_setup, which decides the outcome, while the MetaStock folder can also be stored
 * earlier, on Enter, on leaving its page or from its buttons. Commands that could clash with
 * running work are wrapped by whenFree and refused until it ends.
 */
#include "charting/setup/frmDDSSetup.h"
#include "charting/core/HelpTopics.h"

#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/setup/SetupPageControls.h"
#include "platform/runtime/BusyScope.h"
#include "platform/searchable/SearchableCombo.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Shared by all instances of the dialog for as long as the program runs. Both folder buttons write
// it and start from it when their own box is empty.
QString msLastFolder;

using SetupPageControls::text;
using SetupPageControls::unavailableLabel;
using SetupPageControls::wrappedLabel;

} // namespace

QString frmDDSSetup::lastFolder()
{
    return msLastFolder;
}

// m_ms is built from m_hooks, so m_hooks must be declared before it in the class. The body builds
// the controls, loads them and only then connects the source list, the MetaStock box and the tabs,
// so loading does not set off their handlers.
frmDDSSetup::frmDDSSetup(Hooks hooks, QWidget *parent)
    : QDialog(parent), m_hooks(std::move(hooks)), m_ms(m_hooks.metastock)
{
    setWindowTitle(text(324, "Direct Data Source Setup"));
    setModal(true);

    m_tabs = new QTabWidget(this);

    auto *setupPage = new QWidget(m_tabs);
    auto *setupLayout = new QVBoxLayout(setupPage);
    auto *lbl0 = new QLabel(text(340, "Select your &direct data source:"), setupPage);
    m_lstDDS = new QListWidget(setupPage);
    lbl0->setBuddy(m_lstDDS);
    m_cmdSetup = new QPushButton(text(333, "Setup..."), setupPage);
    auto *picSampleData = new QFrame(setupPage);
    picSampleData->setFrameShape(QFrame::StyledPanel);
    auto *sampleLayout = new QHBoxLayout(picSampleData);
    m_cmdDeleteSampleData = new QPushButton(text(327, "&Delete Sample Data..."), picSampleData);
    sampleLayout->addWidget(m_cmdDeleteSampleData);
    sampleLayout->addWidget(wrappedLabel(text(334, "After you have Setup your direct data source you should delete your "
                                                   "sample data. Do not perform this action if you have imported data "
                                                   "that you want to retain."),
                                         picSampleData),
                            1);
    setupLayout->addWidget(lbl0);
    setupLayout->addWidget(m_lstDDS);
    setupLayout->addWidget(m_cmdSetup, 0, Qt::AlignLeft);
    setupLayout->addWidget(picSampleData);

    auto *msPage = new QWidget(m_tabs);
    auto *msLayout = new QVBoxLayout(msPage);
    auto *findRow = new QHBoxLayout;
    m_cmdFind = new QPushButton(text(330, "&Find..."), msPage);
    m_lblFind = wrappedLabel(text(338, "Click the Find button if you would like Corvane to search your hard disk for "
                                       "Metastock data and configure Corvane appropriately."),
                             msPage);
    findRow->addWidget(m_cmdFind, 0, Qt::AlignTop);
    findRow->addWidget(m_lblFind, 1);
    auto *folderRow = new QHBoxLayout;
    auto *lblInfo0 = new QLabel(text(337, "M&etastock Folder:"), msPage);
    m_txtMSRootDir = new QLineEdit(msPage);
    lblInfo0->setBuddy(m_txtMSRootDir);
    m_cmdMSRootDir = new QPushButton(QStringLiteral("..."), msPage);
    folderRow->addWidget(lblInfo0);
    folderRow->addWidget(m_txtMSRootDir, 1);
    folderRow->addWidget(m_cmdMSRootDir);
    auto *advancedRow = new QHBoxLayout;
    m_cmdAdvanced = new QPushButton(text(328, "&Advanced..."), msPage);
    advancedRow->addWidget(m_cmdAdvanced, 0, Qt::AlignTop);
    advancedRow->addWidget(wrappedLabel(text(335, "Click the Advanced button if you would like to manually specify "
                                                  "individual Metastock folders, or if you would like to change the "
                                                  "default portfolio names for your Metastock data."),
                                        msPage),
                           1);
    msLayout->addLayout(findRow);
    msLayout->addWidget(wrappedLabel(text(336, "To configure your Metastock data manually, please specify the location "
                                               "of your Metastock data files. If the folder you specify contains sub "
                                               "folders they will automatically be included."),
                                     msPage));
    msLayout->addLayout(folderRow);
    msLayout->addLayout(advancedRow);
    msLayout->addStretch(1);

    // Pages are brought forward by index, through the page numbers of DDSSetup, so the order of
    // these calls has to agree with those numbers.
    m_tabs->addTab(setupPage, text(237, "&Setup"));
    m_tabs->addTab(msPage, text(325, "&Metastock"));
    m_tabs->addTab(buildTC2000Page(), text(326, "&TC2000"));
    m_tabs->addTab(buildTextFilesPage(), text(1088, "Text &Files"));
    m_tabs->addTab(buildAmiBrokerPage(), text(1092, "&AmiBroker"));

    m_cmdOK = new QPushButton(text(157, "&OK"), this);
    m_cmdCancel = new QPushButton(text(158, "Cancel"), this);
    // No default button: Enter belongs to the folder box.
    m_cmdOK->setAutoDefault(false);
    m_cmdCancel->setAutoDefault(false);
    // Says why a command is refused while the clean-up behind Delete Sample Data runs.
    m_lblRefused = new QLabel(this);
    m_lblRefused->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_lblRefused, 1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    // A rejected folder brings the MetaStock page forward with the focus in its box.
    m_ms.services().showFolderPage = [this] {
        // The page has to be in front first, as a box on a hidden page cannot take the focus at
        // once.
        m_tabs->setCurrentIndex(DDSSetup::kMetastockPage);
        m_txtMSRootDir->setFocus();
    };

    // Stays true until showEvent, so text put into the boxes before the first showing does not
    // count as the user's edit.
    m_loading = true;
    m_tabs->setCurrentIndex(DDSSetup::kSetupPage);
    LoadDDSList();
    int index = -1;
    const int32_t inUse = m_hooks.facade.directDataSource();
    for (int i = 0; i < m_lstDDS->count(); ++i) {
        if (m_lstDDS->item(i)->data(Qt::UserRole).toInt() == inUse) {
            index = i;
            break;
        }
    }
    // If the source in use is not in the list, the first row is chosen. The row handler is not
    // connected yet, which is why LoadMSInfo and SetControlStatus are called directly below.
    m_lstDDS->setCurrentRow(index < 0 ? 0 : index);
    LoadTC2000List();
    m_txtAmibrokerFolder->setText(database() ? OutsideSourceSettings::LoadAmiBroker(*database()) : QString());
    // The box's textChanged handler is already connected and has raised the flag if a path was
    // loaded. Setting it here makes the start state definite: a loaded path counts as changed, an
    // empty one does not.
    m_setup.amiBrokerChanged = !m_txtAmibrokerFolder->text().isEmpty();
    LoadMSInfo();
    // The formats go in before LoadTextFileSettings, which is handed this combo to load the stored
    // settings into.
    for (const auto &[name, id] : m_hooks.formats)
        m_scboDataFormat->addEntry(name, id);
    LoadTextFileSettings();
    SetControlStatus();
    SetHelpContextID();

    // Another source can have another MetaStock folder and other buttons enabled, so both are
    // refreshed with each change of row.
    connect(m_lstDDS, &QListWidget::currentRowChanged, this, [this] {
        LoadMSInfo();
        SetControlStatus();
    });
    connect(m_txtMSRootDir, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            m_ms.msRootDirChanged = true;
    });
    m_txtMSRootDir->installEventFilter(this);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) {
        // The signal tells only the new page, so the one being left is remembered here. It must be
        // updated before the validation below: a rejected folder switches back to the MetaStock
        // page, which calls this handler again, and that inner call must not take the MetaStock
        // page for the one being left and validate twice.
        const int left = m_currentPage;
        m_currentPage = page;
        if (left == DDSSetup::kMetastockPage && m_ms.msRootDirChanged && !m_loading) {
            if (!BusyScope::isBusy()) {
                ValidateAndSaveMSRootDir();
            } else {
                // Stored once the work under way has ended, not under it.
                BusyScope::whenIdle(this, [this] {
                    // Asked again because the folder may have been stored by another route while
                    // this call was waiting.
                    if (m_ms.msRootDirChanged)
                        ValidateAndSaveMSRootDir();
                });
            }
        }
        // Reads the tab now in front, so the topic is right even when a rejected folder has
        // switched the page back.
        SetHelpContextID();
    });
    // These commands share the busy check of whenFree. Cancel goes straight to reject, which makes
    // the same check itself.
    connect(m_cmdSetup, &QPushButton::clicked, this, whenFree(&frmDDSSetup::cmdSetup_Click));
    connect(m_cmdMSRootDir, &QPushButton::clicked, this, whenFree(&frmDDSSetup::cmdMSRootDir_Click));
    connect(m_cmdAdvanced, &QPushButton::clicked, this, whenFree(&frmDDSSetup::cmdAdvanced_Click));
    connect(m_cmdFind, &QPushButton::clicked, this, whenFree(&frmDDSSetup::cmdFind_Click));
    connect(m_cmdDeleteSampleData, &QPushButton::clicked, this, whenFree(&frmDDSSetup::cmdDeleteSampleData_Click));
    connect(m_cmdOK, &QPushButton::clicked, this, whenFree(&frmDDSSetup::cmdOK_Click));
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Centred at its laid-out size, not the size it has before its first showing.
    adjustSize();
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmDDSSetup::reject()
{
    // Cancel, Escape and the close box alike.
    if (!refusedDuringWork())
        QDialog::reject();
}

// True means the command must not go on; the label beside the buttons is handed over for the
// explanation.
bool frmDDSSetup::refusedDuringWork()
{
    return General::RefusedDuringWork(m_lblRefused, this, QString());
}

// Wraps a command for a button. The check sits inside the returned function, so it is made at each
// click and not once when the button is connected.
std::function<void()> frmDDSSetup::whenFree(void (frmDDSSetup::*command)())
{
    return [this, command] {
        if (!refusedDuringWork())
            (this->*command)();
    };
}

// A false answer from Save keeps the dialog open with the user's entries still in it.
void frmDDSSetup::cmdOK_Click()
{
    if (Save())
        accept();
}

// Loading counts as finished with the first showing; from here on, changes to the folder boxes and
// the format raise their flags.
void frmDDSSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_loading = false;
}

// Handles Enter in the two folder boxes: the text is tidied and the focus moves to the next
// control. Returning true keeps the key from the box and the dialog. Any other key press marks the
// folder as changed and goes on to the box as usual.
bool frmDDSSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtTextFileFolder && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // An untouched folder is left exactly as it was loaded. The text is only put in order
            // here; storing it waits for Save.
            if (m_setup.textFileChanged)
                m_txtTextFileFolder->setText(OutsideSourceSettings::formatFolder(m_txtTextFileFolder->text()));
            focusNextChild();
            return true;
        }
        m_setup.textFileChanged = true;
    }
    if (watched == m_txtMSRootDir && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // While work is running Enter does nothing more, and the changed flag stays up for a
            // later attempt.
            if (refusedDuringWork())
                return true;
            if (m_ms.msRootDirChanged) {
                // The box shows the normalised path before validation, so what is checked and
                // stored is what the user sees.
                setBoxText(MSFolderSettings::normalise(m_txtMSRootDir->text()));
                ValidateAndSaveMSRootDir();
            }
            focusNextChild();
            return true;   // Enter is swallowed
        }
        m_ms.msRootDirChanged = true;
    }
    return QDialog::eventFilter(watched, event);
}

// Asks the hook afresh on each call and gives nullptr when there is no hook or no database.
// Callers have to test the result.
JetDatabase *frmDDSSetup::database() const
{
    return m_hooks.database ? m_hooks.database() : nullptr;
}

// Goes by the source number stored with the item, since a row's position need not equal its
// number.
int32_t frmDDSSetup::selectedSource() const
{
    const QListWidgetItem *item = m_lstDDS->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : DDSSetup::kNoSelection;
}

// Each row carries its source number under Qt::UserRole, which selectedSource and the
// constructor's search depend on. An unavailable source stays in the list, with its mark added to
// the name after a space.
void frmDDSSetup::LoadDDSList()
{
    for (const auto &[name, id] : DDSSetup::sourceList(m_hooks.sourceName, m_hooks.totalSources)) {
        auto *item = new QListWidgetItem(DDSSetup::unavailable(id) ? name + u' ' + DDSSetup::unavailableMark(id) : name,
                                         m_lstDDS);
        item->setData(Qt::UserRole, id);
        item->setToolTip(DDSSetup::unavailableNote(id));
    }
}

// Writing the same text again would still move the cursor and clear the undo history. A different
// text fires textChanged, which after loading raises msRootDirChanged, so callers that need the
// old flag must restore it.
void frmDDSSetup::setBoxText(const QString &boxText)
{
    if (m_txtMSRootDir->text() != boxText)
        m_txtMSRootDir->setText(boxText);
}

void frmDDSSetup::LoadMSInfo()
{
    setBoxText(m_hooks.metastock.msRootDir(GetMetastockSource()));
}

void frmDDSSetup::SetControlStatus()
{
    m_cmdSetup->setEnabled(DDSSetup::setupEnabled(selectedSource()));
    // Asked once and used twice, so the button and its explanation are greyed together.
    const bool find = DDSSetup::findEnabled(selectedSource());
    m_cmdFind->setEnabled(find);
    m_lblFind->setEnabled(find);
}

void frmDDSSetup::SetHelpContextID()
{
    setProperty(HelpTopics::ContextProperty, DDSSetup::helpContextId(m_tabs->currentIndex()));
}

// The result tells cmdAdvanced_Click and the page list in Save whether they may go on.
bool frmDDSSetup::ValidateAndSaveMSRootDir()
{
    return m_ms.ValidateAndSaveMSRootDir(m_txtMSRootDir->text(), GetMetastockSource());
}

void frmDDSSetup::cmdSetup_Click()
{
    const int32_t id = selectedSource();
    if (id == DDSSetup::kNoSelection)
        return;
    const int32_t page = DDSSetup::setupPage(id);
    // A negative number stands for a source without a page of its own; the user is then told that
    // nothing more is needed.
    if (page >= 0) {
        m_tabs->setCurrentIndex(page);
        return;
    }
    QMessageBox box(QMessageBox::Information, text(1062, "No Additional Information Required"),
                    text(1061, "This data source does not require any additional information."), QMessageBox::Ok, this);
    box.exec();
}

void frmDDSSetup::cmdMSRootDir_Click()
{
    // The search starts at the folder in the box or, with an empty box, at the last one chosen in
    // either folder dialog.
    QString start = m_txtMSRootDir->text();
    if (start.isEmpty())
        start = msLastFolder;
    QString chosen = m_hooks.chooseFolder(start);
    if (chosen.isEmpty())
        return;
    chosen = MSFolderSettings::normalise(chosen);
    // Raised by hand because choosing the folder already shown changes no text and so fires no
    // signal.
    m_ms.msRootDirChanged = true;
    setBoxText(chosen);
    ValidateAndSaveMSRootDir();
    // Dropped once the choice has been dealt with, so leaving the page does not store the same
    // folder again.
    m_ms.msRootDirChanged = false;
    msLastFolder = chosen;
}

void frmDDSSetup::cmdAdvanced_Click()
{
    // A pending edit has to be accepted first, or the advanced window would open while the stored
    // folder still differs from the one in the box. A rejected folder stops the command.
    if (m_ms.msRootDirChanged && !ValidateAndSaveMSRootDir())
        return;
    m_hooks.showAdvanced(GetMetastockSource());
}

// Passes the search to m_ms.Find, telling it whether folder rows already exist for the source, and
// shows the folder it returns.
void frmDDSSetup::cmdFind_Click()
{
    const int32_t source = GetMetastockSource();
    auto [finder, found] = m_hooks.newFinder();
    const QString reloaded =
        m_ms.Find(m_hooks.folderRowsExist(source), source, m_txtMSRootDir->text(), finder, found);
    // Taken after Find and put back after the box is filled, since filling it would raise the flag
    // for a change the user did not make.
    const bool changed = m_ms.msRootDirChanged;
    setBoxText(reloaded);
    m_ms.msRootDirChanged = changed;
}

// Closing the question without an answer counts as No, so nothing is deleted.
void frmDDSSetup::cmdDeleteSampleData_Click()
{
    // The question has no built-in words: they come from the language table alone.
    if (QMessageBox::question(this, QStringLiteral("Delete Data"), Language::GetString(712),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        m_hooks.deleteSampleData();
}

bool frmDDSSetup::Save()
{
    // The folder's flag lives in m_ms while the user edits; m_setup decides what to save and needs
    // its own copy.
    m_setup.msRootDirChanged = m_ms.msRootDirChanged;
    // Working on a copy leaves the hooks as they were given, so a second press of OK after a
    // failed save starts from the same functions.
    DDSSetup::Pages pages = m_hooks.pages;
    pages.validateAndSaveMSRootDir = [this] { return ValidateAndSaveMSRootDir(); };
    // Without a database these three entries stay as the hooks supplied them.
    if (database()) {
        pages.saveTC2000 = [this] { SaveTC2000(); };
        pages.saveTextFileSettings = [this] { SaveTextFileSettings(); };
        pages.saveAmiBroker = [this] {
            // Fetched again when the function runs; if the database is gone by then, the save
            // answers false instead of using a null pointer.
            JetDatabase *db = database();
            return db && OutsideSourceSettings::SaveAmiBroker(*db, m_txtAmibrokerFolder->text());
        };
    }
    // LoadTC2000List has ticked one of the two buttons, so testing one is enough to know the
    // choice.
    const int32_t chosenType =
        m_optTC2000MutualFunds->isChecked() ? DDSSetup::kTC2000MutualFunds : DDSSetup::kTC2000Stocks;
    return m_setup.Save(m_hooks.facade, pages, selectedSource(), chosenType);
}

// The signals are connected while the page is still empty, so the filling done later by
// LoadTC2000List passes through them as well.
QWidget *frmDDSSetup::buildTC2000Page()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(text(1238, "Type:"), page));
    m_optTC2000Stocks = new QRadioButton(text(1239, "Stocks"), page);
    m_optTC2000MutualFunds = new QRadioButton(text(1240, "Mutual Funds"), page);
    typeRow->addWidget(m_optTC2000Stocks);
    typeRow->addWidget(m_optTC2000MutualFunds);
    typeRow->addStretch(1);
    m_lstTC2000 = new QListWidget(page);
    auto *buttons = new QHBoxLayout;
    m_cmdSelectAll = new QPushButton(text(332, "Select &All"), page);
    m_cmdClear = new QPushButton(text(331, "&Clear"), page);
    buttons->addWidget(m_cmdSelectAll);
    buttons->addWidget(m_cmdClear);
    buttons->addStretch(1);
    layout->addWidget(unavailableLabel(2, page));
    layout->addLayout(typeRow);
    layout->addWidget(new QLabel(text(339, "Select the TC2000 portfolio types to include:"), page));
    layout->addWidget(m_lstTC2000);
    layout->addLayout(buttons);

    // Setting an option while loading counts as a click, as the loaded page is written back.
    connect(m_optTC2000Stocks, &QRadioButton::toggled, this, [this] { m_setup.tc2000Changed = true; });
    connect(m_optTC2000MutualFunds, &QRadioButton::toggled, this, [this] { m_setup.tc2000Changed = true; });
    // itemChanged covers ticks set by the user or by code; itemClicked also counts a click that
    // leaves the tick as it was.
    connect(m_lstTC2000, &QListWidget::itemChanged, this, [this] { m_setup.tc2000Changed = true; });
    connect(m_lstTC2000, &QListWidget::itemClicked, this, [this] { m_setup.tc2000Changed = true; });
    connect(m_cmdSelectAll, &QPushButton::clicked, this, [this] { setAllTC2000(true); });
    connect(m_cmdClear, &QPushButton::clicked, this, [this] { setAllTC2000(false); });
    return page;
}

// The m_loading test in both handlers keeps the constructor's filling of the folder and the format
// from counting as an edit.
QWidget *frmDDSSetup::buildTextFilesPage()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    auto *folderRow = new QHBoxLayout;
    auto *lblInfo1 = new QLabel(text(1086, "T&ext File Folder:"), page);
    m_txtTextFileFolder = new QLineEdit(page);
    lblInfo1->setBuddy(m_txtTextFileFolder);
    m_cmdTextFileFolder = new QPushButton(QStringLiteral("..."), page);
    folderRow->addWidget(lblInfo1);
    folderRow->addWidget(m_txtTextFileFolder, 1);
    folderRow->addWidget(m_cmdTextFileFolder);
    auto *lblFileFormat = new QLabel(text(1087, "Te&xt File Data Format:"), page);
    m_scboDataFormat = new SearchableCombo(page);
    m_scboDataFormat->setSorted(true);
    m_scboDataFormat->setLimitToList(true);
    lblFileFormat->setBuddy(m_scboDataFormat);
    layout->addLayout(folderRow);
    layout->addWidget(lblFileFormat);
    layout->addWidget(m_scboDataFormat);
    layout->addWidget(wrappedLabel(text(1246, "To view, modify or add File Formats, close this window and then select "
                                              "Setup File Format from the Data menu."),
                                   page));
    layout->addStretch(1);

    connect(m_txtTextFileFolder, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            m_setup.textFileChanged = true;
    });
    // Lets eventFilter turn Enter in this box into a move to the next control.
    m_txtTextFileFolder->installEventFilter(this);
    connect(m_scboDataFormat, &SearchableCombo::itemSelected, this, [this] {
        if (!m_loading)
            m_setup.textFileChanged = true;
    });
    connect(m_cmdTextFileFolder, &QPushButton::clicked, this, whenFree(&frmDDSSetup::cmdTextFileFolder_Click));
    return page;
}

// The path cannot be typed: it comes from the stored settings or the browse button, and Clear
// empties it. The textChanged handler has no loading test, which is why the constructor sets the
// flag itself after filling the box.
QWidget *frmDDSSetup::buildAmiBrokerPage()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    auto *lblInfo2 = new QLabel(text(1093, "AmiBroker &Workspace:"), page);
    m_txtAmibrokerFolder = new QLineEdit(page);
    m_txtAmibrokerFolder->setReadOnly(true);
    m_txtAmibrokerFolder->setBackgroundRole(QPalette::Button);
    lblInfo2->setBuddy(m_txtAmibrokerFolder);
    m_cmdAmibrokerFolder = new QPushButton(QStringLiteral("..."), page);
    m_cmdClearAmiBrokerPath = new QPushButton(text(1096, "Clear"), page);
    row->addWidget(lblInfo2);
    row->addWidget(m_txtAmibrokerFolder, 1);
    row->addWidget(m_cmdAmibrokerFolder);
    row->addWidget(m_cmdClearAmiBrokerPath);
    layout->addWidget(unavailableLabel(3, page));
    layout->addLayout(row);
    layout->addWidget(
        wrappedLabel(text(1094, "If you leave this workspace blank the default AmiBroker workspace will be loaded"), page));
    layout->addStretch(1);

    connect(m_txtAmibrokerFolder, &QLineEdit::textChanged, this, [this] { m_setup.amiBrokerChanged = true; });
    connect(m_cmdAmibrokerFolder, &QPushButton::clicked, this, whenFree(&frmDDSSetup::cmdAmibrokerFolder_Click));
    // Needs no busy check, as it only empties the box; the stored path changes when OK saves the
    // page.
    connect(m_cmdClearAmiBrokerPath, &QPushButton::clicked, m_txtAmibrokerFolder, &QLineEdit::clear);
    return page;
}

// Without a database the default settings decide which option is ticked and the list stays empty.
void frmDDSSetup::LoadTC2000List()
{
    OutsideSourceSettings::TC2000Settings settings;
    if (JetDatabase *db = database())
        settings = SetupPageControls::loadTC2000List(m_lstTC2000, *db, m_hooks.tc2000TypeString);
    (settings.type == DDSSetup::kTC2000MutualFunds ? m_optTC2000MutualFunds : m_optTC2000Stocks)->setChecked(true);
    // Set outright, so the page counts as changed whatever signals the loading sent. The type as
    // loaded is kept in m_setup, while Save passes the type chosen at that time.
    m_setup.tc2000Changed = true;
    m_setup.tc2000Type = settings.type;
}

void frmDDSSetup::setAllTC2000(bool include)
{
    // Raised by hand because items already in the wanted state send no itemChanged.
    m_setup.tc2000Changed = true;
    SetupPageControls::setAllTicked(m_lstTC2000, include);
}

// Takes the ticks and the fund type straight from the controls at the moment of saving.
void frmDDSSetup::SaveTC2000()
{
    if (JetDatabase *db = database())
        OutsideSourceSettings::SaveTC2000(*db, SetupPageControls::tc2000Entries(m_lstTC2000),
                                          m_optTC2000Stocks->isChecked() ? DDSSetup::kTC2000Stocks
                                                                         : DDSSetup::kTC2000MutualFunds);
}

void frmDDSSetup::LoadTextFileSettings()
{
    if (JetDatabase *db = database())
        SetupPageControls::loadTextFileSettings(*db, m_txtTextFileFolder, m_scboDataFormat, m_hooks.formatId);
}

// Mirrors LoadTextFileSettings with the same two controls, but uses the formatFileName hook where
// loading uses formatId.
void frmDDSSetup::SaveTextFileSettings()
{
    if (JetDatabase *db = database())
        SetupPageControls::saveTextFileSettings(*db, m_txtTextFileFolder, m_scboDataFormat, m_hooks.formatFileName);
}

void frmDDSSetup::cmdTextFileFolder_Click()
{
    QString start = m_txtTextFileFolder->text();
    if (start.isEmpty())
        start = msLastFolder;
    // A missing hook is treated like a cancelled choice, and the box keeps its text.
    const QString chosen = m_hooks.chooseFolder ? m_hooks.chooseFolder(start) : QString();
    if (chosen.isEmpty())
        return;
    // Goes through the same formatFolder as Enter in the box, so a folder has one form however it
    // was entered. Nothing is stored yet; a changed text raises the flag that Save reads.
    const QString folder = OutsideSourceSettings::formatFolder(chosen);
    if (m_txtTextFileFolder->text() != folder)
        m_txtTextFileFolder->setText(folder);
    msLastFolder = folder;
}

// A chooser given in the hooks takes the place of the file dialog. Either way the choice must pass
// isAmiBrokerWorkspace, and a cancelled or invalid choice leaves the box as it was.
void frmDDSSetup::cmdAmibrokerFolder_Click()
{
    QString chosen;
    if (m_hooks.chooseWorkspace) {
        chosen = m_hooks.chooseWorkspace();
    } else {
        QFileDialog dialog(this, text(1099, "Please Select Your AmiBroker Workspace"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setNameFilter(text(1095, "AmiBroker Workspace") + QStringLiteral(" (broker.workspace)"));
        dialog.selectFile(QStringLiteral("broker.workspace"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front();
    }
    if (chosen.isEmpty())
        return;
    // The name filter only limits what the dialog lists; a different file can still be typed in,
    // so the result is checked here.
    if (OutsideSourceSettings::isAmiBrokerWorkspace(chosen)) {
        if (m_txtAmibrokerFolder->text() != chosen)
            m_txtAmibrokerFolder->setText(chosen);
        return;
    }
    QMessageBox box(QMessageBox::Warning, text(1098, "Invalid AmiBroker Workspace"),
                    text(1097, "The location you have specified does not appear to be an AmiBroker Workspace. It "
                               "must contain the 'broker.workspace' file."),
                    QMessageBox::Ok, this);
    box.exec();
}
