/*
 * Edits the list of MetaStock folders and their portfolio names in a grid and saves it to the
 * folder registry. The first show loads the grid and notes the ids in m_loadedIds; typed and
 * picked values are checked at once and put back when refused. SaveGrid registers the filled rows
 * and then deletes loaded folders that are gone from the grid. mbFilling separates the window's
 * own writes from the user's, and mbDataChanged tells OK and closeEvent whether there is anything
 * to save.
 */
#include "charting/datasources/metastock/ui/frmMSSetup.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/core/ui/frmDir.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MetaStockPrompts.h"
#include "charting/datasources/metastock/ui/MSSetupGrid.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/BusyScope.h"
#include "platform/settings/ProgramFolder.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The grid holds every registered folder and this many blank rows to add more.
constexpr int32_t kBlankRows = 500;
// Columns and rows count from 1 here, while Qt's item() and its cell signals count from 0, hence
// the +1 and -1 in the code below.
constexpr int32_t kColFolder = 1;
constexpr int32_t kColButton = 2;
constexpr int32_t kColPortfolio = 3;
constexpr int32_t kRefreshDataSource = 1;
constexpr int kKeyDelete = Qt::Key_Delete;
constexpr int kKeyF2 = Qt::Key_F2;

// The folder last handled by a folder button. It outlives the window, so the picker of a row
// without a folder starts there in a later window too.
QString gsLastFolder;

// Holds the function that asks for a folder, by default the modal folder dialog. An empty answer
// means that nothing was picked.
frmMSSetup::FolderPicker &picker()
{
    static frmMSSetup::FolderPicker pick = [](QWidget *parent, const QString &start) {
        frmDir dialog(parent);
        if (!start.isEmpty())
            dialog.SetDir(start);
        dialog.exec();
        return dialog.GetDir();
    };
    return pick;
}

QString text(int id, const char16_t *english)
{
    return Language::GetString(id, QString::fromUtf16(english));
}

void refuseMessage(int id, const char16_t *english, int titleId, const char16_t *title,
                   MetaStockPrompts::Icon icon = MetaStockPrompts::Icon::Error)
{
    MetaStockPrompts::current().notify(text(titleId, title), text(id, english), icon);
}

} // namespace

frmMSSetup::frmMSSetup(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    mbFirstActivate = true;
    InitialiseControls();
    General::CenterForm(this, nullptr);
    moMetastock = std::make_unique<Metastock>();
    mbDataChanged = false;
}

frmMSSetup::~frmMSSetup() = default;

// The picker is shared by all windows of this class and is looked up at each click, so a new one
// takes effect at the next click.
void frmMSSetup::setFolderPicker(FolderPicker pick)
{
    picker() = std::move(pick);
}

QString frmMSSetup::lastFolder()
{
    return gsLastFolder;
}

void frmMSSetup::InitialiseControls()
{
    // 8385 by 4860 twips.
    resize(559, 324);
    setWindowTitle(text(311, u"Advanced Metastock Setup"));
    lblInformation = new QLabel(text(314, u"Manually specify your Metastock folders in the grid below, or edit the "
                                          u"portfolio names. Press F1 for Help."),
                                this);
    lblInformation->setWordWrap(true);
    lblFolders = new QLabel(text(313, u"&Metastock Folders"), this);
    ssMetastock = new MSSetupGrid(this);
    lblFolders->setBuddy(ssMetastock);
    cmdDelete = new QPushButton(text(19, u"&Delete"), this);
    cmdDeleteAll = new QPushButton(text(312, u"Delete &All"), this);
    cmdOK = new QPushButton(text(157, u"&OK"), this);
    cmdCancel = new QPushButton(text(115, u"&Cancel"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
    // press one of them.
    for (QPushButton *button : {cmdDelete, cmdDeleteAll, cmdOK, cmdCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdDeleteAll);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblInformation);
    layout->addWidget(lblFolders);
    layout->addWidget(ssMetastock, 1);
    layout->addLayout(buttons);

    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdDeleteAll, &QPushButton::clicked, this, [this] { cmdDeleteAll_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Qt's column 1 is kColButton, which is 2. Clicks in the other columns are left to the grid.
    connect(ssMetastock, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (col + 1 == kColButton)
            ssMetastock_ButtonClicked(col + 1, row + 1);
    });
    connect(ssMetastock, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { ssMetastock_Change(item->column() + 1, item->row() + 1); });
    connect(ssMetastock, &MSSetupGrid::editMode, this,
            [this](int32_t col, int32_t row, int32_t mode) { ssMetastock_EditMode(col, row, mode); });
    connect(ssMetastock, &MSSetupGrid::keyDown, this, [this](int key) { ssMetastock_KeyDown(key); });
}

void frmMSSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show event comes again whenever the window reappears; loading again then would overwrite
    // edits not yet saved.
    if (mbFirstActivate)
        LoadMetastockGrid();
    mbFirstActivate = false;
}

void frmMSSetup::setCell(int32_t col, int32_t row, const QString &value)
{
    // Texts the window writes itself are no user change.
    const bool filling = mbFilling;
    // The former value is put back afterwards instead of false, so a call made during a longer
    // fill does not end that fill.
    mbFilling = true;
    ssMetastock->setText(col, row, value);
    mbFilling = filling;
}

void frmMSSetup::LoadMetastockGrid()
{
    ErrorScope err(QStringLiteral("frmMSSetup.LoadMetastockGrid"));
    // Stays set for the whole load: texts and background colours set on items raise itemChanged,
    // which would otherwise mark an untouched grid as changed.
    mbFilling = true;
    ssMetastock->setMaxCols(3);
    ssMetastock->setHorizontalHeaderLabels({text(792, u"Metastock Folder"), QString(), text(793, u"CVN Portfolio")});
    ssMetastock->setColumnWidthChars(kColFolder, 32);
    ssMetastock->setColumnWidthChars(kColButton, 2);
    ssMetastock->setColumnWidthChars(kColPortfolio, 21);
    ssMetastock->setButtonColumn(kColButton);
    struct Row
    {
        int32_t id;
        QString dir;
        QString portfolio;
    };
    QList<Row> loaded;
    QString root;
    err.step(10, [&] {
        // Without an open database the step ends in an error and nothing is loaded, so the grid
        // shows its blank rows alone.
        const std::shared_ptr<JetDatabase> db = MS::CVNDatabase();
        if (!db || !db->isOpen())
            throw RtException(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
        {
            // A column name cannot be bound as a value, so it is put into the statement's text;
            // the source id of the next query is bound.
            JetStatement options(*db, QStringLiteral("SELECT [%1] FROM [Options]").arg(MS::GetRootDirField(mnSource)));
            if (options.next())
                root = ProgramFolder::expandHome(options.columnText(0));
        }
        // The left join keeps a folder that has no matching portfolio. Its name is then null and
        // shows as an empty cell, where an inner join would hide the folder.
        JetStatement rows(*db, u"SELECT MetastockDirectory.nMSDirID, MetastockDirectory.sDir, Portfolio.sName"
                               u" FROM MetastockDirectory"
                               u" LEFT JOIN Portfolio ON Portfolio.nPortfolioID = MetastockDirectory.nPortfolioID"
                               u" WHERE MetastockDirectory.nDirectDataSourceID = ? ORDER BY MetastockDirectory.nMSDirID");
        rows.bind(1, mnSource);
        while (rows.next())
            loaded.append({int32_t(rows.columnInt64(0)), rows.columnText(1), rows.isNull(2) ? QString() : rows.columnText(2)});
        return rows.status();
    });
    // Every folder shows: a save deletes only what the user removed from the grid.
    const int32_t rowCount = int32_t(loaded.size()) + kBlankRows;
    // With 12 registered folders the grid gets 512 rows, of which 13 to 512 are blank.
    ssMetastock->setMaxRows(rowCount);
    for (int32_t row = 1; row <= rowCount; ++row) {
        // The caption is never edited; the button's lock is its folder cell's.
        ssMetastock->setText(kColButton, row, QStringLiteral("..."));
        ssMetastock->setLocked(kColButton, row, true);
    }
    m_loadedIds.clear();
    const QBrush lockedColour = palette().button();
    int32_t row = 0;
    for (const Row &folder : loaded) {
        ++row;
        // These ids are the only ones a later save may delete.
        m_loadedIds.append(folder.id);
        ssMetastock->setText(kColFolder, row, folder.dir);
        ssMetastock->setText(kColPortfolio, row, folder.portfolio);
        // A folder whose path begins with the source's root folder is locked, whatever its case:
        // with the root C:/MS/, c:/ms/Stocks/ is locked and D:/Stocks/ is not. An empty root has
        // to be ruled out first, because an empty prefix would match every folder.
        const bool locked = !root.isEmpty() && folder.dir.left(root.size()).compare(root, Qt::CaseInsensitive) == 0;
        ssMetastock->setLocked(kColFolder, row, locked);
        if (locked) {
            ssMetastock->item(row - 1, kColFolder - 1)->setBackground(lockedColour);
            ssMetastock->item(row - 1, kColButton - 1)->setBackground(lockedColour);
        }
    }
    mbFilling = false;
}

void frmMSSetup::ssMetastock_Change(int32_t, int32_t)
{
    // Cell changes raised while the window fills cells itself do not count.
    if (!mbFilling)
        mbDataChanged = true;
}

void frmMSSetup::SaveRow(int32_t)
{
    // Nothing is written here; the rows reach the registry through SaveGrid.
    mbDataChanged = true;
}

void frmMSSetup::ssMetastock_ButtonClicked(int32_t, int32_t row)
{
    // The button cells are locked in all rows, so the lock that counts is the one of the folder
    // cell beside it.
    if (ssMetastock->isLocked(kColFolder, row))
        return;
    QString folder = ssMetastock->text(kColFolder, row).trimmed();
    // CheckMetastockDir puts this text back when it refuses the new folder, so it must be set
    // before the check.
    msOldFolder = folder;
    const QString start = !folder.isEmpty() ? folder : gsLastFolder;
    const QString picked = picker()(this, start);
    // A pick gets a closing slash: C:/Data becomes C:/Data/. Without a pick the row's present
    // folder stays and goes through the check below again.
    if (!picked.isEmpty())
        folder = picked + u'/';
    {
        // Repaints under the closed picker; nothing may start or close meanwhile.
        const BusyScope repainting(this);
        BusyScope::pumpMessages();
    }
    // Reached with an empty text when nothing was picked and the row had no folder either.
    if (folder.isEmpty())
        return;
    if (CheckMetastockDir(folder, row)) {
        // setCell hides the write from the change handler, so the change is marked by hand.
        setCell(kColFolder, row, folder);
        mbDataChanged = true;
    }
    // Kept even when the folder was refused, so the next picker can start near it.
    gsLastFolder = folder;
}

void frmMSSetup::ssMetastock_EditMode(int32_t col, int32_t row, int32_t mode)
{
    // The text is noted when editing begins (mode 1) and checked when it ends (mode 0). By then
    // the edited text is already in the cell, so a refusal has to write the old one back.
    if (col == kColFolder) {
        if (mode == 1) {
            msOldFolder = ssMetastock->text(col, row).trimmed();
            return;
        }
        const QString folder = ssMetastock->text(col, row).trimmed();
        // An emptied folder cell needs no check: SaveGrid skips the row, and a folder loaded there
        // is then deleted from the registry.
        if (folder.isEmpty())
            return;
        // Writes the trimmed text back. Committing the edit has already marked a changed text, so
        // no mark is needed here.
        if (CheckMetastockDir(folder, row))
            setCell(col, row, folder);
    } else if (col == kColPortfolio) {
        if (mode == 1) {
            msOldPortfolio = ssMetastock->text(col, row).trimmed();
            return;
        }
        // Stored as typed: values are bound, so an apostrophe needs no stand-in.
        const QString name = ssMetastock->text(col, row).trimmed();
        if (!name.isEmpty())
            CheckPortfolio(name, row);
    }
}

void frmMSSetup::refuse(int32_t col, int32_t row, const QString &oldText)
{
    // Goes through setCell, so putting the old text back does not itself count as a change. The
    // cell is then made active for another try.
    setCell(col, row, oldText);
    ssMetastock->setFocus();
    ssMetastock->setActiveCell(col, row);
}

// Tests in turn that the folder exists, that no other row names it and that it holds MetaStock
// data. The first failure shows its message and skips the later tests, so the user sees one
// message, and the cell goes back to msOldFolder.
bool frmMSSetup::CheckMetastockDir(const QString &folder, int32_t row)
{
    QString local = folder;
    // The slashes are turned for the existence test alone; the later tests and the grid keep the
    // text as it was given.
    local.replace(u'\\', u'/');
    bool ok = true;
    if (!QFileInfo(local).isDir()) {
        refuseMessage(780, u"The folder you have specified does not exist. Please specify a different folder.", 781,
                      u"Invalid Folder");
        ok = false;
    }
    if (ok) {
        const int32_t last = ssMetastock->DataRowCnt();
        // Case is ignored, so D:/Data/ and d:/data/ count as the same folder. The row under test
        // is left out, as it may already hold the new text and would match itself.
        const QString upper = folder.toUpper();
        for (int32_t other = 1; other <= last && ok; ++other) {
            const QString value = ssMetastock->text(kColFolder, other).trimmed();
            if (other != row && !value.isEmpty() && value.toUpper() == upper) {
                refuseMessage(782, u"The folder you have selected has already been specified in this grid. Please "
                                   u"specify a different folder.",
                              783, u"Folder Already Specified");
                ok = false;
            }
        }
    }
    // IsMetastockDir also answers false when its check fails with an error, so such a folder is
    // refused too.
    if (ok && !moMetastock->IsMetastockDir(folder)) {
        refuseMessage(784, u"The folder you have selected is invalid. The folder may not contain any Metastock data "
                           u"files.",
                      781, u"Invalid Folder");
        ok = false;
    }
    if (!ok)
        refuse(kColFolder, row, msOldFolder);
    return ok;
}

// Refuses a name that belongs to a portfolio outside MetaStock or that another row already uses,
// and puts msOldPortfolio back.
void frmMSSetup::CheckPortfolio(const QString &name, int32_t row)
{
    ErrorScope err(QStringLiteral("frmMSSetup.CheckPortfolio"));
    bool refused = false;
    // If the lookup fails, the method ends here and the typed name stays in the cell.
    if (!err.step(10, [&] {
            const std::shared_ptr<JetDatabase> db = MS::CVNDatabase();
            if (!db || !db->isOpen())
                throw RtException(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
            JetStatement found(*db, u"SELECT bMSPortfolio FROM Portfolio WHERE sName = ? ORDER BY nPortfolioID");
            found.bind(1, name);
            // Only the first match, the one with the lowest id, is looked at. A match with a
            // bMSPortfolio other than 0 passes, so the name of an existing MetaStock portfolio can
            // be entered.
            if (found.next() && found.columnInt64(0) == 0)
                refused = true;
            return found.status();
        }))
        return;
    if (!refused) {
        // The database knows nothing of names typed but not yet saved, so the other rows are
        // compared as well, ignoring case.
        const int32_t last = ssMetastock->DataRowCnt();
        const QString upper = name.toUpper();
        for (int32_t other = 1; other <= last && !refused; ++other)
            if (other != row && ssMetastock->text(kColPortfolio, other).trimmed().toUpper() == upper)
                refused = true;
    }
    if (refused) {
        refuseMessage(785, u"The portfolio you have specified already exists. You cannot specify an existing "
                           u"portfolio.",
                      639, u"Invalid Portfolio");
        refuse(kColPortfolio, row, msOldPortfolio);
    }
}

void frmMSSetup::ssMetastock_KeyDown(int key)
{
    // The grid sends these keys only while no cell is being edited; inside an editor they act on
    // the text.
    if (key == kKeyDelete)
        CorvaneGen::GridDelete(ssMetastock);
    else if (key == kKeyF2)
        ssMetastock->editItem(ssMetastock->currentItem());
}

void frmMSSetup::cmdDelete_Click()
{
    int32_t col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    Spread::GetGridBlock(ssMetastock, col1, row1, col2, row2);
    bool unlocked = false;
    // One unlocked row is enough to go on: for rows 3 to 5 with 3 and 4 locked, row 5 lets the
    // deletion start. The message appears when the whole block is locked.
    for (int32_t row = row1; row <= row2 && !unlocked; ++row)
        unlocked = !ssMetastock->isLocked(kColFolder, row);
    if (unlocked)
        CorvaneGen::GridDelete(ssMetastock);
    else
        refuseMessage(786, u"The folder(s) you have specified cannot be deleted because they are contained in your "
                           u"'main' Metastock folder. If you want to remove certain folders contained in your 'main' "
                           u"Metastock folder you should first delete the Metastock Folder setting in the Direct Data "
                           u"Source Setup screen.",
                      787, u"Cannot Delete Folder", MetaStockPrompts::Icon::Warning);
}

void frmMSSetup::cmdDeleteAll_Click()
{
    const int32_t last = ssMetastock->DataRowCnt();
    // Nothing is filled in, so there is nothing to ask about.
    if (last == 0)
        return;
    bool unlocked = false;
    // The user is asked for confirmation only if at least one row can be cleared.
    for (int32_t row = 1; row <= last && !unlocked; ++row)
        unlocked = !ssMetastock->isLocked(kColFolder, row);
    if (!unlocked) {
        refuseMessage(790, u"You cannot delete these folders because they are contained in your 'main' Metastock "
                           u"folder. If you want to remove they you must first first delete the Metastock Folder "
                           u"setting in the Direct Data Source Setup screen.",
                      787, u"Cannot Delete Folder", MetaStockPrompts::Icon::Warning);
        return;
    }
    if (!MetaStockPrompts::current().askYesNo(
            text(789, u"Delete All Folders"),
            text(788, u"Are you sure you want to delete all the Metastock folders in this grid?")))
        return;
    // Clears the texts and leaves the rows in place; the registry changes at the next save. Locked
    // rows keep their folder and portfolio name.
    for (int32_t row = 1; row <= last; ++row) {
        if (ssMetastock->isLocked(kColFolder, row))
            continue;
        setCell(kColFolder, row, QString());
        setCell(kColPortfolio, row, QString());
        mbDataChanged = true;
    }
}

// Answers true only if the database was open and every filled row got an id. After a failure
// mbDataChanged stays set, so the save can be tried again.
bool frmMSSetup::SaveGrid()
{
    ErrorScope err(QStringLiteral("frmMSSetup.SaveGrid"));
    General::SetMouseBusy(true);
    QList<int32_t> kept;
    // Asked once beforehand, because the Metastock members trap their own errors; a missing
    // database fails the save before any row is tried.
    bool saved = err.step(10, [&] {
        const std::shared_ptr<JetDatabase> db = MS::CVNDatabase();
        if (!db || !db->isOpen())
            throw RtException(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
    });
    if (saved) {
        const int32_t last = ssMetastock->DataRowCnt();
        for (int32_t row = 1; row <= last; ++row) {
            const QString folder = ssMetastock->text(kColFolder, row).trimmed();
            if (folder.isEmpty())
                continue;
            // Unchanged and locked rows are registered again too: the id that comes back is what
            // keeps a loaded folder from being deleted below.
            const int32_t id =
                moMetastock->AddDirectory(mnSource, folder, ssMetastock->text(kColPortfolio, row).trimmed());
            // 0 means that the registration failed. The loop still goes on, so the remaining rows
            // are registered.
            if (id == 0)
                saved = false;
            kept.append(id);
        }
        // A folder whose registration failed is not in the kept list: deleting the unkept ones
        // would take it with its charts, so nothing is deleted and the changes stay to save.
        if (saved) {
            // Only the folders the grid showed and the user removed or replaced; a folder
            // registered elsewhere meanwhile was never shown and stays.
            for (int32_t id : std::as_const(m_loadedIds))
                if (!kept.contains(id))
                    moMetastock->DeleteDirectory(id);
            // With loaded ids 4, 7 and 9 and kept ids 4, 9 and 12, folder 7 has been deleted. The
            // kept ids become the loaded ones, so another save compares with what is registered
            // now.
            m_loadedIds = kept;
            mbDataChanged = false;
        }
    }
    // Reached after a failure as well, so the busy pointer does not stay on.
    General::SetMouseBusy(false);
    return saved;
}

void frmMSSetup::cmdOK_Click()
{
    if (mbDataChanged) {
        const bool saved = SaveGrid();
        // Runs after a failed save too, since some rows may have been registered by then. The
        // window then stays open with its changes.
        DatabaseWindows::RefreshForms(kRefreshDataSource, this);
        if (!saved)
            return;
    }
    // A successful save has cleared mbDataChanged, so closeEvent asks nothing.
    close();
}

void frmMSSetup::cmdCancel_Click()
{
    // Does not drop changes by itself: closeEvent asks about them first.
    close();
}

void frmMSSetup::closeEvent(QCloseEvent *event)
{
    if (mbDataChanged) {
        switch (MetaStockPrompts::current().askYesNoCancel(
            text(729, u"Save Changes"), text(791, u"This data has changed. Do you want to save your changes?"))) {
        case MetaStockPrompts::Yes:
            // A failed save keeps the window open, so the edits are not lost.
            if (!SaveGrid()) {
                event->ignore();
                return;
            }
            break;
        case MetaStockPrompts::Cancel:
            event->ignore();
            return;
        // The answer No closes the window and leaves the registry as it is.
        default:
            break;
        }
    }
    event->accept();
}

void frmMSSetup::keyPressEvent(QKeyEvent *event)
{
    // Neither Enter nor Escape answers a button of this window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Handled here because QDialog would answer Escape with reject(), which hides the window
        // without the question in closeEvent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
