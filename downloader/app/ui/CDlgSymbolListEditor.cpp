/*
 * Edits a symbol list in a table and, at the save, carries its changes to the MetaStock folder and
 * the text files. Changed names and symbols are queued as pending renames, removed securities as
 * pending removals. Save() plans the whole change, deletes the data due, renames in the text
 * files, then in the MetaStock records, and writes the list last; a failure undoes what was done.
 * Removing from the MetaStock database alone works at once instead. Load() and OnNew() drop both
 * queues, which relate to the list on disk.
 */
#include "downloader/app/ui/CDlgSymbolListEditor.h"

#include "downloader/app/CSymbolList.h"
#include "downloader/app/CSymbolListFiles.h"
#include "downloader/app/ExchangeLookups.h"
#include "downloader/app/ui/CDlgAddSecurity.h"
#include "downloader/app/ui/CDlgChangePrefix.h"
#include "downloader/app/ui/CDlgDefineFilter.h"
#include "downloader/app/ui/CDlgExportToAscii.h"
#include "downloader/app/ui/CDlgImportAsciiFile.h"
#include "downloader/app/ui/CDlgIsinWKN.h"
#include "downloader/app/ui/CDlgSaveSymbolList.h"
#include "downloader/app/ui/CDlgSelectExchange.h"
#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ChangePlan.h"
#include "downloader/engine/ui/CDlgProgress.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockSearch.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/FileWrites.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

using SymbolListEdits::Row;

namespace {

const QString ListFilter = QStringLiteral("Tickhaul Symbol Lists (*.tkh)");

// What stopped the list file from being written, as the file system tells it: the folder that is
// missing or may not be written, or the file that may not be written; through a link, the file
// the link names, which a save replaces.
QString listNotWritten(const QString &file)
{
    const QString target = FileWrites::WriteTarget(file);
    const QString folder = QFileInfo(target).absolutePath();
    QString why;
    // The first test that fits gives the reason, and each one relies on those before it: whether a
    // file may be written says little while its folder is missing. Where none fits, the read-only
    // hint serves as the fallback.
    if (!QFileInfo(folder).isDir())
        why = QStringLiteral("The folder \"") + folder + QStringLiteral("\" does not exist.");
    else if (QFileInfo(target).isDir())
        why = QStringLiteral("A folder of that name stands in its place.");
    else if (!QFileInfo(folder).isWritable())
        why = QStringLiteral("The folder \"") + folder + QStringLiteral("\" may not be written.");
    else if (QFileInfo::exists(target) && !QFileInfo(target).isWritable())
        why = QStringLiteral("Make sure that the file is not marked as read only.");
    else if (FileWrites::FreeSpace(folder) == 0)
        why = QStringLiteral("The disk is full.");
    else
        why = QStringLiteral("Make sure that the file is not marked as read only.");
    // A file reached through a link is named by both paths: with "a.tkh" linking to "/data/b.tkh"
    // the text reads "/data/b.tkh" (through the link "a.tkh").
    const QString named = target == file ? QStringLiteral("\"") + file + u'"'
                                         : QStringLiteral("\"") + target + QStringLiteral("\" (through the link \"") + file
                                               + QStringLiteral("\")");
    return QStringLiteral("Failed to store the file ") + named + QStringLiteral("! ") + why;
}

QString withoutTrailingSeparator(QString folder)
{
    while (folder.endsWith(u' '))
        folder.chop(1);
    return TextHelpers::StripTrailingBackslash(folder);
}

// Whether the downloads write MetaStock files: a list of a layout of text files alone needs no
// MetaStock folder.
bool metaStockWritten()
{
    // The option counts as set where the profile does not hold it: the default is 1.
    return TickhaulProfile::GetProfileInt(QStringLiteral("DownloadOptions"), QStringLiteral("m_bMetaStockFormat"), 1) != 0;
}

// A folder of the list as the downloads use it: a relative folder lies below the data-folder
// root, never below the working folder; where the list names none, the root itself.
QString resolvedFolder(const QString &text, bool metaStock)
{
    const QString folder = withoutTrailingSeparator(text);
    // A throwaway list applies the rule, so that the editor needs no copy of it. The getters are
    // asked with true for the folder to use, where Load() passes false for the text of its fields.
    TickhaulApp::CSymbolList list;
    if (metaStock) {
        list.SetMetaStockFolder(folder);
        return list.GetMetaStockFolder(true);
    }
    list.SetAsciiFolder(folder);
    return list.GetAsciiFolder(true);
}

bool sameSecurity(const SecurityRemoval::Security &a, const SecurityRemoval::Security &b)
{
    // All three texts count, compared with case: a security whose download symbol alone changed is
    // another one here, so it is noted as renamed, though renameInMetaStock() passes over it.
    return a.name == b.name && a.symbol == b.symbol && a.downloadSymbol == b.downloadSymbol;
}

// The text files of a rename that could not be put back, said after why the list was not saved.
QString textNotPutBack(const QStringList &left)
{
    // Gives an empty text for an empty list, so callers append the result without asking first.
    return left.isEmpty() ? QString() : QStringLiteral("\nThese text files keep the new names and symbols:\n") + left.join(u'\n');
}

} // namespace

// Builds the window and ends in OnNew(), which sets the starting state and needs the widgets to
// exist. The table itself holds the list being edited, as plain text in three columns: 0 is the
// name, 1 the symbol and 2 the download symbol. The rest of the code reads the rows by these
// numbers.
CDlgSymbolListEditor::CDlgSymbolListEditor(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Symbol List - Untitled"));
    resize(760, 520);
    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("securities"));
    m_table->setRootIsDecorated(false);
    m_table->setAllColumnsShowFocus(true);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Symbol"), QStringLiteral("Download symbol")});
    m_table->setColumnWidth(0, 240);
    m_table->setColumnWidth(1, 140);
    m_table->setColumnWidth(2, 140);
    // Sections must be clickable for sectionClicked to be emitted. Qt's own sorting stays off, so
    // rows keep the order of the list until OnSortColumn() moves them.
    m_table->header()->setSectionsClickable(true);
    connect(m_table->header(), &QHeaderView::sectionClicked, this, &CDlgSymbolListEditor::OnSortColumn);
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, &CDlgSymbolListEditor::OnModify);
    connect(m_table, &QTreeWidget::itemSelectionChanged, this, &CDlgSymbolListEditor::updateButtons);

    const auto button = [this](const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        // In a dialog a push button is auto-default, so Return in a folder field would press one.
        // This is switched off here and for the browse buttons, in keeping with keyPressEvent().
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    const auto dropButton = [this](const QString &text, auto slot, const QList<std::pair<QString, std::function<void()>>> &items) {
        auto *b = new QToolButton(this);
        b->setText(text);
        // The button itself runs the slot, its arrow opens the menu: a plain click on Remove does
        // the same as the third entry of its menu, one on Save the same as the first.
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, slot);
        auto *menu = new QMenu(b);
        // Each action gets its own copy of the function through the init-capture, since the items
        // are a temporary of the call and are gone when the menu is used.
        for (const auto &[itemText, itemSlot] : items)
            connect(menu->addAction(itemText), &QAction::triggered, this, [itemSlot = itemSlot] { itemSlot(); });
        b->setMenu(menu);
        return b;
    };

    m_securities = new QGroupBox(QStringLiteral("Securities (0)"), this);
    // The count follows every change of the rows, whichever command made it.
    const QAbstractItemModel *rows = m_table->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &CDlgSymbolListEditor::updateCount);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &CDlgSymbolListEditor::updateCount);
    connect(rows, &QAbstractItemModel::modelReset, this, &CDlgSymbolListEditor::updateCount);
    auto *tableLayout = new QHBoxLayout(m_securities);
    tableLayout->addWidget(m_table, 1);
    auto *rowButtons = new QVBoxLayout;
    rowButtons->addWidget(button(QStringLiteral("&Add"), &CDlgSymbolListEditor::OnAdd));
    m_modify = button(QStringLiteral("&Modify"), &CDlgSymbolListEditor::OnModify);
    rowButtons->addWidget(m_modify);
    m_remove = dropButton(QStringLiteral("&Remove"), &CDlgSymbolListEditor::OnRemove,
                          {{QStringLiteral("Remove securities only from symbol list"), [this] { OnRemoveFromListOnly(); }},
                           {QStringLiteral("Remove securities only from MetaStock database"), [this] { OnRemoveFromDatabaseOnly(); }},
                           {QStringLiteral("Remove securities from symbol list and MetaStock database"), [this] { OnRemove(); }}});
    rowButtons->addWidget(m_remove);
    m_filter = button(QStringLiteral("&Filter"), &CDlgSymbolListEditor::OnFilter);
    rowButtons->addWidget(m_filter);
    m_prefix = button(QStringLiteral("Change symbol prefix/suffi&x"), &CDlgSymbolListEditor::OnChangePrefix);
    rowButtons->addWidget(m_prefix);
    rowButtons->addWidget(button(QStringLiteral("Get &ISIN codes"), &CDlgSymbolListEditor::OnIsinCodes));
    rowButtons->addSpacing(12);
    rowButtons->addWidget(button(QStringLiteral("Import ASCII file"), &CDlgSymbolListEditor::OnImportAscii));
    rowButtons->addWidget(button(QStringLiteral("Import securities by exchange"), &CDlgSymbolListEditor::OnImportExchange));
    rowButtons->addWidget(button(QStringLiteral("Import MetaStock directory"), &CDlgSymbolListEditor::OnImportMetaStock));
    rowButtons->addWidget(button(QStringLiteral("Export to ASCII file"), &CDlgSymbolListEditor::OnExport));
    rowButtons->addStretch(1);
    tableLayout->addLayout(rowButtons);

    m_metaStockFolder = new QLineEdit(this);
    m_asciiFolder = new QLineEdit(this);
    m_splitMetaStock = new QCheckBox(QStringLiteral("Sp&lit MetaStock directory in alphabetical sub directories"), this);
    m_splitAscii = new QCheckBox(QStringLiteral("Sp&lit ASCII directory in alphabetical sub directories"), this);
    // textChanged also comes when code sets the text, so OnNew() and Load() clear the modified
    // flag only after they have set these fields.
    for (QLineEdit *edit : {m_metaStockFolder, m_asciiFolder})
        connect(edit, &QLineEdit::textChanged, this, [this] { m_bModified = true; });
    // Returns the click handler for one folder field. The field's pointer and the title are held
    // by value because the handler outlives this call. An empty answer leaves the field as it was.
    const auto browse = [this](QLineEdit *edit, const QString &title) {
        return [this, edit, title] {
            const QString folder = UiPrompts::BrowseForFolder(title, this, edit->text());
            if (!folder.isEmpty()) {
                edit->setText(folder);
                m_bModified = true;
            }
        };
    };
    auto *folders = new QGridLayout;
    folders->addWidget(new QLabel(QStringLiteral("MetaStock directory"), this), 0, 0);
    folders->addWidget(m_metaStockFolder, 0, 1);
    auto *browseMetaStock = new QPushButton(QStringLiteral("Bro&wse..."), this);
    browseMetaStock->setAutoDefault(false);
    connect(browseMetaStock, &QPushButton::clicked, this,
            browse(m_metaStockFolder, QStringLiteral("Select a directory where you want to store the MetaStock files!")));
    folders->addWidget(browseMetaStock, 0, 2);
    folders->addWidget(m_splitMetaStock, 1, 1);
    folders->addWidget(new QLabel(QStringLiteral("ASCII directory"), this), 2, 0);
    folders->addWidget(m_asciiFolder, 2, 1);
    auto *browseAscii = new QPushButton(QStringLiteral("&Browse..."), this);
    browseAscii->setAutoDefault(false);
    connect(browseAscii, &QPushButton::clicked, this,
            browse(m_asciiFolder, QStringLiteral("Select a directory where you want to store the ASCII files!")));
    folders->addWidget(browseAscii, 2, 2);
    folders->addWidget(m_splitAscii, 3, 1);

    auto *fileButtons = new QHBoxLayout;
    fileButtons->addWidget(button(QStringLiteral("&New symbol list"), &CDlgSymbolListEditor::OnNew));
    fileButtons->addWidget(button(QStringLiteral("O&pen symbol list"), &CDlgSymbolListEditor::OnOpen));
    m_save = dropButton(QStringLiteral("Sa&ve symbol list"), &CDlgSymbolListEditor::OnSave,
                        {{QStringLiteral("Save Symbol List"), [this] { OnSave(); }},
                         {QStringLiteral("Save Symbol List as..."), [this] { OnSaveAs(); }}});
    fileButtons->addWidget(m_save);
    fileButtons->addStretch(1);
    fileButtons->addWidget(button(QStringLiteral("&Close"), &CDlgSymbolListEditor::closeEditor));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_securities, 1);
    layout->addLayout(folders);
    layout->addLayout(fileButtons);
    OnNew();
}

CDlgSymbolListEditor::~CDlgSymbolListEditor()
{
    // The table's rows go with it after the box that counts them is gone.
    m_table->model()->disconnect(this);
}

// The first show does the work that has to wait for the caller: the path to open and the preloaded
// securities are members, which the constructor does not take. m_bShown keeps a later show, as
// after hiding, from loading again and dropping the edits.
void CDlgSymbolListEditor::showEvent(QShowEvent *event)
{
    if (!m_bShown) {
        m_bShown = true;
        // The hint on the supplied lists is shown once per profile: the flag is stored after the
        // message.
        if (TickhaulProfile::GetProfileInt(QStringLiteral("DownloadList"), QStringLiteral("MsgDisplayed"), 0) == 0) {
            UiPrompts::Message(this, QMessageBox::Information,
                               QStringLiteral("Symbol lists for the most important stock exchanges are stored in the directory \"")
                                   + TextHelpers::GetProgramDirectory() + QStringLiteral("/Symbol Lists\"!"));
            TickhaulProfile::WriteProfileInt(QStringLiteral("DownloadList"), QStringLiteral("MsgDisplayed"), 1);
        }
        if (!m_strPathToOpen.isEmpty())
            Load(m_strPathToOpen);
        // The preloaded rows come after Load(), which empties the table and clears the modified
        // flag. A symbol serves as its own download symbol, and value(i) gives an empty text where
        // fewer symbols than names were set.
        for (qsizetype i = 0; i < m_arrPreloadNames.size(); ++i) {
            appendRow({m_arrPreloadNames.at(i), m_arrPreloadSymbols.value(i), m_arrPreloadSymbols.value(i)});
            m_bModified = true;
        }
        updateButtons();
    }
    QDialog::showEvent(event);
}

void CDlgSymbolListEditor::keyPressEvent(QKeyEvent *event)
{
    // Return never closes the editor; Escape asks as Close does, so that no change (a removal
    // whose data goes at the save among them) is dropped unasked.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Only a bare Escape is taken here; with a modifier it goes to QDialog. This way out ends in
    // reject(), the Close button's in accept(), and both ask changesSettled() first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (changesSettled())
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A snapshot of the table in its order, with the texts untrimmed; Save() trims them as it fills
// the list.
QList<Row> CDlgSymbolListEditor::Rows() const
{
    QList<Row> rows;
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_table->topLevelItem(i);
        rows << Row{item->text(0), item->text(1), item->text(2)};
    }
    return rows;
}

// Adds one row at the given place, or at the end for a negative one. Callers set the modified flag
// and refresh the buttons themselves, since Load() fills the table without making a change; the
// count follows by the model's signals.
void CDlgSymbolListEditor::appendRow(const Row &row, int at)
{
    auto *item = new QTreeWidgetItem({row.name, row.symbol, row.downloadSymbol});
    if (at < 0)
        m_table->addTopLevelItem(item);
    else
        m_table->insertTopLevelItem(at, item);
}

void CDlgSymbolListEditor::updateCount()
{
    m_securities->setTitle(QStringLiteral("Securities (") + QString::number(m_table->topLevelItemCount()) + u')');
}

// Runs when the selection changes, and is called by hand after rows are added, since new rows
// alone do not alter the selection. Filter, prefix change and Save need a row; Modify and Remove
// need a selected one.
void CDlgSymbolListEditor::updateButtons()
{
    const bool rows = m_table->topLevelItemCount() > 0;
    m_filter->setEnabled(rows);
    m_prefix->setEnabled(rows);
    m_save->setEnabled(rows);
    const bool selected = !m_table->selectedItems().isEmpty();
    m_modify->setEnabled(selected);
    m_remove->setEnabled(selected);
}

// Keeps the path and the title together. An empty path stands for a list not yet saved: OnSave()
// then asks for a name, and Save() has no earlier file content to compare.
void CDlgSymbolListEditor::setCaption(const QString &path)
{
    m_strCurrentPath = path;
    setWindowTitle(QStringLiteral("Symbol List - ") + (path.isEmpty() ? QStringLiteral("Untitled") : path));
}

// Returns the first row with exactly this symbol, case included, or -1. It scans the table on each
// call, so importing n rows into a table of m costs in the order of n times m comparisons.
int CDlgSymbolListEditor::findSymbol(const QString &symbol) const
{
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        if (m_table->topLevelItem(i)->text(1) == symbol)
            return i;
    }
    return -1;
}

// Puts the editor in the state of an empty, unsaved list, without a question. Both queues go, as
// they describe changes to the list that was open. The modified flag is cleared after the folder
// texts because clearing those can set it. m_listContent may stay, since Save() uses it only
// together with a current path.
void CDlgSymbolListEditor::OnNew()
{
    m_pendingRenames.clear();
    m_table->clear();
    m_metaStockFolder->clear();
    m_asciiFolder->clear();
    m_splitMetaStock->setChecked(false);
    m_splitAscii->setChecked(false);
    m_strServer = QString::fromUtf16(TickhaulApp::CSymbolList::DefaultServer);
    m_iExtra = 0;
    setCaption(QString());
    m_pendingRemovals.clear();
    m_bModified = false;
    updateButtons();
}

void CDlgSymbolListEditor::OnOpen()
{
    const QString path = UiPrompts::FileName(this, QStringLiteral("Open Symbol List"),
                                             TextHelpers::GetProgramDirectory() + QStringLiteral("/Symbol Lists"), ListFilter, false);
    if (!path.isEmpty())
        Load(path);
}

// Reads into a list of its own first, so a file that cannot be read leaves the table, the queues
// and the caption as they are. Returns whether the list was taken over.
bool CDlgSymbolListEditor::Load(const QString &path)
{
    TickhaulApp::CSymbolList list;
    if (!list.Read(path, true, false))
        return false;
    m_pendingRenames.clear();
    m_table->clear();
    for (int i = 0; i < list.m_arrDownloadSymbols.size(); ++i) {
        // An entry without a download symbol gives no row, so the table can have fewer rows than
        // the file has entries.
        if (list.m_arrDownloadSymbols.at(i).isEmpty())
            continue;
        appendRow({list.m_arrNames.value(i), list.m_arrSymbols.value(i), list.m_arrDownloadSymbols.at(i)});
    }
    m_metaStockFolder->setText(list.GetMetaStockFolder(false));
    m_asciiFolder->setText(list.GetAsciiFolder(false));
    m_splitMetaStock->setChecked(list.m_bMetaStockSubDirs != 0);
    m_splitAscii->setChecked(list.m_bAsciiSubDirs != 0);
    m_strServer = list.GetServerName();
    m_iExtra = list.m_iExtra;
    // Kept for Save(), which hands it to the list so that a change made by another program in the
    // meantime is noticed.
    m_listContent = list.FileContent();
    updateButtons();
    setCaption(path);
    m_pendingRemovals.clear();
    m_bModified = false;
    return true;
}

// Writes the list to the path after carrying the pending removals and renames, and returns whether
// the list was written. On false both queues and the modified flag stay, so the save can be tried
// again. True may still mean that some data stayed, which the closing message lists.
bool CDlgSymbolListEditor::Save(const QString &pathText)
{
    // The extension is matched without case; the rest of the path is kept as typed.
    QString path = pathText;
    // "dax.TKH" and "dax" both become "dax.tkh"; "dax.txt" becomes "dax.txt.tkh".
    if (path.endsWith(QStringLiteral(".tkh"), Qt::CaseInsensitive))
        path.chop(4);
    // Fills the list from the table as it stands at the call. It has to run after carry(), which
    // may have put rows back, and runs again for a second try; Reset() keeps the rows of an
    // earlier fill from doubling.
    const auto fillList = [this](TickhaulApp::CSymbolList &list) {
        list.Reset();
        for (const Row &row : Rows()) {
            list.m_arrNames.Add(row.name.trimmed());
            list.m_arrSymbols.Add(row.symbol.trimmed());
            list.m_arrDownloadSymbols.Add(row.downloadSymbol.trimmed());
        }
        list.SetMetaStockFolder(withoutTrailingSeparator(m_metaStockFolder->text()));
        list.SetAsciiFolder(withoutTrailingSeparator(m_asciiFolder->text()));
        // The list's own server and header line 10 stay as they were read.
        list.SetServerName(m_strServer);
        list.m_iExtra = m_iExtra;
        list.m_bMetaStockSubDirs = m_splitMetaStock->isChecked() ? 1 : 0;
        list.m_bAsciiSubDirs = m_splitAscii->isChecked() ? 1 : 0;
    };
    const QString file = path + QStringLiteral(".tkh");
    // The whole change is planned first, where the next start finds it: a Save stopped at any
    // step (the program killed) is then finished where the list was written, and put back where
    // it was not, so that the files, the folder and the list always agree. The data of removed
    // securities goes first, so that a security renamed onto a removed one's symbol takes none
    // of it; then the renamed ones take their text files and lines, then their MetaStock
    // records; the list comes last.
    const QString what = QStringLiteral("The Save of the symbol list ") + QDir::toNativeSeparators(file);
    std::unique_ptr<ChangePlan> plan;
    // Built from the names the disk still has, before anything is carried. The same object serves
    // a second try, after its PutBack().
    SecurityTextRename rename(place(savedSecurities()), CQuoteTextFile().m_format);
    QList<MetaStockChange> renamedInMetaStock;
    QStringList stayed;
    bool cancelled = false;
    // Brings the files and the MetaStock folder to the state the new list will describe. On a
    // failure it puts the changes back, tells the user and returns false. Each try makes a new
    // plan, since the one before it has been put back.
    const auto carry = [&] {
        plan = std::make_unique<ChangePlan>(what);
        // A list alone is written whole or not at all: no plan is needed.
        if (dueRemovals(file).isEmpty() && m_pendingRenames.isEmpty())
            return true;
        if (!beginPlan(*plan, file)) {
            UiPrompts::Message(this, QMessageBox::Warning,
                               file + QStringLiteral(" was not saved: nothing was changed. ") + plan->Why());
            plan->PutBack();
            return false;
        }
        // Cancel does not end the save: what was not removed is listed again, and the renames and
        // the list still follow.
        stayed = removePendingData(file, *plan, cancelled);
        if (m_pendingRenames.isEmpty())
            return true;
        if (!renameInText(rename, file, *plan)) {
            plan->PutBack();
            return false;
        }
        QString why;
        if (renameInMetaStock(renamedInMetaStock, rename, why, *plan))
            return true;
        plan->PutBack();
        UiPrompts::Message(this, QMessageBox::Warning, file + QStringLiteral(" was not saved: ") + why);
        return false;
    };
    // Undoes in the reverse order of the carrying: MetaStock records, then text files, then the
    // plan's copies for what is left. std::exchange empties the record of renames, so a second try
    // starts a fresh one and nothing is undone twice.
    const auto undoChange = [&] {
        const QStringList inMetaStock = undoInMetaStock(std::exchange(renamedInMetaStock, {}));
        rename.PutBack();
        // What the renames could not put back, and the data of removed securities, is put back
        // from the copies the plan kept.
        const QStringList inText = plan->PutBack();
        QStringList said;
        if (!inMetaStock.isEmpty())
            said << QStringLiteral("These securities keep their new names in the MetaStock directory, though ") + file
                        + QStringLiteral(" was not saved:\n") + inMetaStock.join(u'\n');
        if (!inText.isEmpty())
            said << QStringLiteral("These files keep the changes, though ") + file
                        + QStringLiteral(" was not saved:\n") + inText.join(u'\n');
        if (!said.isEmpty())
            UiPrompts::Message(this, QMessageBox::Warning, said.join(QStringLiteral("\n\n")));
    };
    if (!carry())
        return false;
    // The rows of removed securities whose data stays are back in the table: the list names them.
    TickhaulApp::CSymbolList list;
    fillList(list);
    // Another Tickhaul (a download's errors window removing or renaming securities) may have
    // changed the file since it was loaded: the user decides whether this list replaces it.
    if (!m_strCurrentPath.isEmpty())
        list.ExpectFileContent(m_strCurrentPath, m_listContent);
    // A failed Write() has two meanings, told apart by ChangedElsewhere(): the file is no longer
    // what was loaded, which the user may override, or it could not be written, which ends the
    // save.
    bool written = list.Write(file);
    if (!written && list.ChangedElsewhere()) {
        // The files and the folder are as the list on disk says while the user decides.
        undoChange();
        const QMessageBox::StandardButton answer = UiPrompts::Message(
            this, QMessageBox::Question,
            file + QStringLiteral(" was changed by another program since you opened it (a download may have "
                                  "removed or renamed securities). Do you want to save your list over those changes?"),
            QMessageBox::Yes | QMessageBox::No);
        // After a No the changes are already undone and remain queued. After a Yes everything is
        // carried anew and the list filled anew, as the second removal may return other rows than
        // the first.
        if (answer != QMessageBox::Yes || !carry())
            return false;
        fillList(list);
        written = list.WriteOver(file);
    }
    if (!written) {
        undoChange();
        UiPrompts::Message(this, QMessageBox::Information, listNotWritten(file));
        // Changes that were not written are still to be saved.
        return false;
    }
    // Said straight after the write, for from here on a stopped Save is to be finished and no
    // longer put back. The queues are emptied only now, when the list on disk names the securities
    // as the table does.
    plan->ListWritten();
    m_listContent = list.FileContent();
    setCaption(file);
    const QStringList renameLeft = rename.Keep();
    m_pendingRenames.clear();
    m_pendingRemovals.clear();
    plan->Finish();
    QString said = file + QStringLiteral(" successfully saved!");
    // A cancelled removal replaces the success text, while the other cases add to it. The list was
    // written in all of them.
    if (cancelled)
        said = QStringLiteral("The removal was cancelled: ") + file
             + QStringLiteral(" still lists the securities it did not remove, their data as it was.\n") + stayed.join(u'\n');
    else if (!stayed.isEmpty())
        said += QStringLiteral("\n\nNot all the data of the securities you removed has been deleted:\n") + stayed.join(u'\n');
    if (!renameLeft.isEmpty())
        said += QStringLiteral("\n\nNot all the text of the changed securities could be changed with them:\n")
              + renameLeft.join(u'\n');
    UiPrompts::Message(this, stayed.isEmpty() && renameLeft.isEmpty() ? QMessageBox::Information : QMessageBox::Warning, said);
    m_bModified = false;
    return true;
}

// A list without a path is asked for its name first; either way true means that the list was
// written.
bool CDlgSymbolListEditor::OnSave()
{
    if (m_strCurrentPath.isEmpty())
        return OnSaveAs();
    return Save(m_strCurrentPath);
}

bool CDlgSymbolListEditor::OnSaveAs()
{
    const QString start = m_strCurrentPath.isEmpty() ? TextHelpers::GetProgramDirectory() + QStringLiteral("/Symbol Lists")
                                                     : m_strCurrentPath;
    // Without a MetaStock folder the name and the folder are asked together, so neither is lost.
    if (m_metaStockFolder->text().trimmed().isEmpty() && metaStockWritten()) {
        CDlgSaveSymbolList dialog(start, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Set before Save(), which takes the folder from this field.
        m_metaStockFolder->setText(dialog.MetaStockFolder());
        return Save(dialog.FileName());
    }
    const QString path = UiPrompts::FileName(this, QStringLiteral("Save Symbol List as"), start, ListFilter, true);
    return !path.isEmpty() && Save(path);
}

// Returns whether the caller may go on and close. No gives true and leaves the changes unsaved;
// Cancel gives false.
bool CDlgSymbolListEditor::changesSettled()
{
    if (!m_bModified)
        return true;
    const QMessageBox::StandardButton answer =
        UiPrompts::Message(this, QMessageBox::Question, QStringLiteral("Do you want to save the changes you have made?"),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    // A save that did not happen keeps the editor open with its changes.
    return answer != QMessageBox::Yes || OnSave();
}

void CDlgSymbolListEditor::closeEditor()
{
    if (changesSettled())
        accept();
}

void CDlgSymbolListEditor::OnAdd()
{
    CDlgAddSecurity dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The check is an option of the dialog and compares the symbol exactly. Without it two rows
    // can share a symbol, and findSymbol() then gives the upper one. A symbol whose removal is
    // still pending is no longer in the table, so adding it again passes; dueRemovals() then
    // spares its data.
    if (dialog.m_bCheckForDuplicates && findSymbol(dialog.m_strSymbol) >= 0) {
        UiPrompts::Message(this, QMessageBox::NoIcon,
                           QStringLiteral("The symbol \"") + dialog.m_strSymbol + QStringLiteral("\" already exists!"));
        return;
    }
    appendRow({dialog.m_strName, dialog.m_strSymbol, dialog.m_strDownloadSymbol});
    m_bModified = true;
    updateButtons();
}

// Serves the button and a double click. It edits the current row, the one with the focus, even
// when several are selected.
void CDlgSymbolListEditor::OnModify()
{
    QTreeWidgetItem *item = m_table->currentItem();
    if (!item)
        return;
    CDlgAddSecurity dialog(this);
    dialog.m_bEditMode = true;
    dialog.m_strName = item->text(0);
    dialog.m_strSymbol = item->text(1);
    // Only the part before the first semicolon is offered for editing: "ABC;2" shows as "ABC".
    dialog.m_strDownloadSymbol = item->text(2).section(u';', 0, 0);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The MetaStock folder and the text files follow when the list is saved.
    noteRenames({{{item->text(0), item->text(1), item->text(2)},
                  {dialog.m_strName, dialog.m_strSymbol, dialog.m_strDownloadSymbol}}});
    // Set after noteRenames(), whose argument takes the old texts from the item.
    item->setText(0, dialog.m_strName);
    item->setText(1, dialog.m_strSymbol);
    item->setText(2, dialog.m_strDownloadSymbol);
    m_bModified = true;
}

// Keeps each entry leading from the texts on disk to those in the table. A to B followed by B to C
// becomes A to C; a further change from C to A removes the entry, as nothing is left to carry.
// Callers pass the row's texts as they were before the change, because the earlier entry is found
// by them.
void CDlgSymbolListEditor::noteRenames(const QList<SecurityTextRename::Change> &changes)
{
    for (const SecurityTextRename::Change &change : changes) {
        if (sameSecurity(change.from, change.to))
            continue;
        // A security renamed again goes from the name the list on disk has to the last one.
        const auto earlier = std::find_if(m_pendingRenames.begin(), m_pendingRenames.end(),
                                          [&change](const SecurityTextRename::Change &pending) { return sameSecurity(pending.to, change.from); });
        if (earlier == m_pendingRenames.end()) {
            m_pendingRenames << change;
            continue;
        }
        earlier->to = change.to;
        if (sameSecurity(earlier->from, earlier->to))
            m_pendingRenames.erase(earlier);
    }
}

// Gives the security as the list on disk names it: with A renamed to B, the row showing B gives A.
// A row without a pending rename gives its own texts, so a row added since the last save looks the
// same here as an unchanged one.
SecurityRemoval::Security CDlgSymbolListEditor::savedSecurity(const QTreeWidgetItem *row) const
{
    const SecurityRemoval::Security security{row->text(0), row->text(1), row->text(2)};
    for (const SecurityTextRename::Change &pending : m_pendingRenames) {
        if (sameSecurity(pending.to, security))
            return pending.from;
    }
    return security;
}

QString CDlgSymbolListEditor::savedSymbol(const QTreeWidgetItem *row) const
{
    return savedSecurity(row).symbol;
}

// Drops the entry that ends in this row's texts. Where the stored name is still needed, call
// savedSecurity() first: afterwards the row maps to its new texts, and the name its data is stored
// under is lost.
void CDlgSymbolListEditor::forgetRename(const QTreeWidgetItem *row)
{
    const SecurityRemoval::Security security{row->text(0), row->text(1), row->text(2)};
    m_pendingRenames.removeIf([&security](const SecurityTextRename::Change &pending) { return sameSecurity(pending.to, security); });
}

// Carries the pending renames into the MetaStock folder and records in made each change done, so
// that undoInMetaStock() can reverse it. On a refusal it undoes these changes and the text renames
// as far as it can, puts the reason in why and returns false. No folder, no change of name or
// symbol, and a folder without MetaStock files all count as success.
bool CDlgSymbolListEditor::renameInMetaStock(QList<MetaStockChange> &made, SecurityTextRename &text, QString &why,
                                             ChangePlan &plan) const
{
    made.clear();
    const QString folder = resolvedFolder(m_metaStockFolder->text(), true);
    if (folder.isEmpty())
        return true;
    QStringList symbols;
    // Changes of the download symbol alone do not concern the folder; if there are no others, it
    // is not even opened.
    for (const SecurityTextRename::Change &change : m_pendingRenames) {
        if (change.from.name != change.to.name || change.from.symbol != change.to.symbol)
            symbols << change.from.symbol;
    }
    if (symbols.isEmpty())
        return true;
    // The writer is closed before each call of this, since the undo opens the same folder with a
    // writer of its own. The text files were already changed by renameInText(), so they are put
    // back here as well.
    const auto refused = [&](const QStringList &of, const QString &reason) {
        why = (of.size() == 1 ? QStringLiteral("Failed to change the security ") : QStringLiteral("Failed to change the securities "))
            + of.join(QStringLiteral(", ")) + QStringLiteral(" in the MetaStock directory \"") + folder + QStringLiteral("\": ")
            + reason;
        const QStringList left = undoInMetaStock(std::exchange(made, {}));
        const QStringList textLeft = text.PutBack();
        if (left.isEmpty() && textLeft.isEmpty())
            why += QStringLiteral("\nThe list, its text files and the MetaStock directory stay as they were.");
        if (!left.isEmpty())
            why += QStringLiteral("\nThese securities keep their new names in the MetaStock directory:\n") + left.join(u'\n');
        why += textNotPutBack(textLeft);
        return false;
    };
    CMetaStockWriter writer;
    const int32_t opened = writer.OpenDirectory(folder);
    if (opened < 0) {
        writer.CloseDirectory();
        // A folder without MetaStock files has nothing to rename.
        return !MetaStockChangeRefused(opened) || refused(symbols, MetaStockFailureText(opened));
    }
    // The changes of securities the folder holds, with its texts of them.
    QList<MetaStockChange> todo;
    for (const SecurityTextRename::Change &change : m_pendingRenames) {
        // The lookup ignores case and spaces around the symbol. The folder's own spelling, found
        // by the row, is what the change is then made with.
        const int row = int(writer.SymbolsLower().indexOf(change.from.symbol.trimmed().toLower()));
        if (row < 0 || (change.from.name == change.to.name && change.from.symbol == change.to.symbol))
            continue;
        // Names are kept as the downloads store them, cut to the folder's length.
        const QString keep = QStringLiteral("-1");
        // "-1" stands for a text that is to stay, for the name and the symbol alike. The folder's
        // old name and symbol come last in the entry, for the undo.
        todo.append({writer.Symbols().at(row),
                     change.from.name == change.to.name ? keep : change.to.name.trimmed().left(45),
                     change.from.symbol == change.to.symbol ? keep : change.to.symbol.trimmed(), writer.Names().at(row),
                     writer.Symbols().at(row)});
    }
    // One renamed to the symbol another gives up is changed after it; in a ring of them (a swap)
    // one first steps aside to a symbol no security has. A symbol that stays taken would name two
    // securities.
    const auto holderOf = [&todo](const QString &symbol) {
        // Only a change that gives its symbol up counts as a holder; one that changes the name
        // alone keeps the symbol taken.
        return std::find_if(todo.begin(), todo.end(), [&symbol](const MetaStockChange &change) {
            return change.newSymbol != u"-1" && change.symbol.compare(symbol, Qt::CaseInsensitive) == 0;
        });
    };
    // Follows the new symbols from holder to holder and tells whether they lead back to the start.
    // The hops are bounded, because a change that leads into a ring without being part of it would
    // go round without end: C to A, beside a swap of A and B.
    const auto inRing = [&todo, &holderOf](const MetaStockChange &start) {
        QString symbol = start.newSymbol;
        for (qsizetype hops = 0; hops < todo.size(); ++hops) {
            const auto holder = holderOf(symbol);
            if (holder == todo.end())
                return false;
            if (&*holder == &start)
                return true;
            symbol = holder->newSymbol;
        }
        return false;
    };
    // Each pass takes a change that can be made now. For A to B and B to C, with C free, B goes
    // first and A follows. For a swap of A and B none can start: A steps aside to ~1, then B
    // becomes A, then ~1 becomes B.
    while (!todo.isEmpty()) {
        // A change of case alone could find its own symbol taken, so it passes without that test.
        const auto next = std::find_if(todo.cbegin(), todo.cend(), [&writer](const MetaStockChange &change) {
            return change.newSymbol == u"-1" || change.newSymbol.compare(change.symbol, Qt::CaseInsensitive) == 0
                || !writer.HasSymbol(change.newSymbol);
        });
        if (next == todo.cend()) {
            const auto ring = std::find_if(todo.begin(), todo.end(), inRing);
            if (ring == todo.end()) {
                // Without a ring, some new symbol belongs to a security that is not giving it up.
                // The message names such a change, or the first one left if the search finds none.
                const auto taken = std::find_if(todo.cbegin(), todo.cend(), [&todo, &holderOf](const MetaStockChange &change) {
                    return holderOf(change.newSymbol) == todo.end();
                });
                const MetaStockChange &named = taken == todo.cend() ? todo.first() : *taken;
                writer.CloseDirectory();
                return refused({named.symbol},
                               QStringLiteral("its new symbol ") + named.newSymbol + QStringLiteral(" is taken by another security."));
            }
            QString aside;
            // Tries ~1, ~2 and so on until the folder has no such symbol.
            for (int n = 1; aside.isEmpty() || writer.HasSymbol(aside); ++n)
                aside = QStringLiteral("~%1").arg(n);
            // The plan is told before each change to the folder, so that a stop in between can be
            // made good. Where it does not take the step, the change is not made.
            if (!plan.Step()) {
                writer.CloseDirectory();
                return refused({ring->symbol}, plan.Why());
            }
            const int32_t changed = writer.ChangeSecurity(ring->symbol, QStringLiteral("-1"), aside);
            if (MetaStockChangeRefused(changed)) {
                writer.CloseDirectory();
                return refused({ring->symbol}, MetaStockFailureText(changed));
            }
            // The step aside is recorded as a change of its own, and the entry goes on from the
            // temporary symbol. Undoing a swap of A and B, last change first, thus goes B to ~1, A
            // to B, ~1 to A.
            made.append({ring->symbol, QStringLiteral("-1"), aside, ring->oldName, ring->symbol});
            ring->symbol = aside;
            ring->oldSymbol = aside;
            continue;
        }
        // Copied, because erase() invalidates the iterator.
        const MetaStockChange change = *next;
        todo.erase(next);
        if (!plan.Step()) {
            writer.CloseDirectory();
            return refused({change.symbol}, plan.Why());
        }
        const int32_t changed = writer.ChangeSecurity(change.symbol, change.name, change.newSymbol);
        if (MetaStockChangeRefused(changed)) {
            writer.CloseDirectory();
            return refused({change.symbol}, MetaStockFailureText(changed));
        }
        // Only a change reported with 0 is recorded; another result that is no refusal is passed
        // over and not undone later.
        if (changed == 0)
            made << change;
    }
    writer.CloseDirectory();
    return true;
}

// Reverses the given changes, last first, since an old symbol may be free only once the later
// change has given it back. Returns a line for each one that could not be reversed; where the
// folder does not open, that is all of them.
QStringList CDlgSymbolListEditor::undoInMetaStock(const QList<MetaStockChange> &made) const
{
    if (made.isEmpty())
        return {};
    CMetaStockWriter writer;
    const int32_t opened = writer.OpenDirectory(resolvedFolder(m_metaStockFolder->text(), true));
    QStringList left;
    for (qsizetype k = made.size() - 1; k >= 0; --k) {
        const MetaStockChange &change = made.at(k);
        const bool symbolChanged = change.newSymbol != u"-1";
        // The record is asked for by the symbol it has now: the new one where the symbol was
        // changed, the old one otherwise.
        const QString now = symbolChanged ? change.newSymbol : change.symbol;
        const int32_t undone = opened < 0 ? opened
            : writer.ChangeSecurity(now, change.name == u"-1" ? change.name : change.oldName,
                                    symbolChanged ? change.oldSymbol : QStringLiteral("-1"));
        if (undone != 0)
            left << change.oldSymbol + QStringLiteral(" (now ") + now + QStringLiteral("): ") + MetaStockFailureText(undone);
    }
    writer.CloseDirectory();
    return left;
}

// Gives the securities whose data may lie in the folders: each row under its name on disk, and the
// removed ones whose data has yet to go. Without a saved file, or where it cannot be read, only
// the rows are given.
QList<SecurityRemoval::Security> CDlgSymbolListEditor::savedSecurities() const
{
    QList<SecurityRemoval::Security> saved;
    for (int i = 0; i < m_table->topLevelItemCount(); ++i)
        saved << savedSecurity(m_table->topLevelItem(i));
    // One removed is still listed on disk until its data goes; a row added since, and removed,
    // never was.
    TickhaulApp::CSymbolList onDisk;
    if (m_pendingRemovals.isEmpty() || m_strCurrentPath.isEmpty() || !onDisk.Read(m_strCurrentPath, true, false))
        return saved;
    for (const PendingRemoval &removal : m_pendingRemovals) {
        const SecurityRemoval::Security security{removal.row.name, removal.row.symbol, removal.row.downloadSymbol};
        const auto same = [&security](const SecurityRemoval::Security &listed) { return sameSecurity(listed, security); };
        bool listedOnDisk = false;
        for (qsizetype i = 0; i < onDisk.m_arrSymbols.size() && !listedOnDisk; ++i)
            listedOnDisk = same({onDisk.m_arrNames.value(i), onDisk.m_arrSymbols.value(i), onDisk.m_arrDownloadSymbols.value(i)});
        // A removed security that was added again is among the rows already and is not listed
        // twice.
        if (listedOnDisk && std::none_of(saved.cbegin(), saved.cend(), same))
            saved << security;
    }
    return saved;
}

// Prepares all text renames first and puts them in place only when the plan has noted them.
// Returns false after telling the user why; text files that could not be put back are named in the
// message.
bool CDlgSymbolListEditor::renameInText(SecurityTextRename &rename, const QString &listFile, ChangePlan &plan)
{
    const QList<SecurityTextRename::Change> changes = m_pendingRenames;
    bool prepared = false;
    // Run directly or on the thread. It sets prepared and works on rename, and both are looked at
    // again only after the run.
    const auto work = [&](const SecurityRemoval::Progress &progress) { prepared = rename.Prepare(changes, progress); };
    // The files of several securities are read beside the window, each once, which may take long
    // in a folder of years of days.
    const int steps = rename.Steps(changes);
    if (steps == 0)
        work({});
    else
        CDlgProgress::RunOnThread(this, QStringLiteral("Renaming Securities..."), steps,
                                  [&work](const CDlgProgress::ThreadSteps &reached) { work({reached.step, reached.stopped}); });
    // Every file the renames change, and every name they make, is in the plan before it changes.
    const bool planned = !prepared || plan.Note(rename.Touches());
    // The plan is hooked in before PutInPlace() runs, so that the steps it makes are noted.
    rename.SetStepNote([&plan](const QStringList &made) { return plan.Step(made); });
    QStringList left;
    if (prepared && planned && rename.PutInPlace(left))
        return true;
    QStringList symbols;
    for (const SecurityTextRename::Change &change : changes)
        symbols << change.from.symbol;
    const QString kept = left.isEmpty() ? QStringLiteral("it and the text files of ") + symbols.join(QStringLiteral(", "))
                                              + QStringLiteral(" stay as they were. ")
                                        : QString();
    // The reason comes from whichever refused. When Prepare() failed, planned is true without the
    // plan having been asked, and so rename gives it.
    UiPrompts::Message(this, QMessageBox::Warning,
                       listFile + QStringLiteral(" was not saved: ") + kept + (planned ? rename.Why() : plan.Why())
                           + textNotPutBack(left));
    return false;
}

// Describes where the list's data lies, from the fields as they are now and not from the saved
// file. OnRemove() stores the result with each removal, so a folder edited later does not redirect
// a removal already asked for.
SecurityRemoval::Place CDlgSymbolListEditor::place(const QList<SecurityRemoval::Security> &listed) const
{
    // The folders as they are typed, found as a download of the list finds them.
    TickhaulApp::CSymbolList typed;
    typed.SetMetaStockFolder(withoutTrailingSeparator(m_metaStockFolder->text()));
    typed.SetAsciiFolder(withoutTrailingSeparator(m_asciiFolder->text()));
    typed.m_bMetaStockSubDirs = m_splitMetaStock->isChecked() ? 1 : 0;
    typed.m_bAsciiSubDirs = m_splitAscii->isChecked() ? 1 : 0;
    CSymbolList list;
    CSymbolListFiles::FromFile(typed, list);
    SecurityRemoval::Place where = SecurityRemoval::PlaceOf(list, m_strCurrentPath);
    // Of files several share, lines written alike for two of the list's securities stay.
    where.listed = listed;
    // The open portfolio's other lists writing to the same text folder keep the files of their
    // securities' names.
    CSymbolListFiles listFiles;
    where.others = SecurityRemoval::OthersWritingTo(where, listFiles.PortfolioLists(), listFiles);
    return where;
}

// Queues the selected securities for removal with their data and takes their rows out of the
// table; the data itself goes at the save. Cancel at the question leaves everything as it is.
void CDlgSymbolListEditor::OnRemove()
{
    // The data on disk is stored under the names the list on disk gives: a row changed since the
    // last save is removed as that list names it, and its change is not carried.
    const SecurityRemoval::Place where = place(savedSecurities());
    const bool metaStock = metaStockWritten();
    // The question names the data that goes with the securities, when the list is saved.
    const CTextFormat format = CQuoteTextFile().m_format;
    SecurityRemoval::Listing listing;
    QStringList dataLines, stayingLines;
    for (const QTreeWidgetItem *item : m_table->selectedItems()) {
        const SecurityRemoval::Security security = savedSecurity(item);
        SecurityRemoval::Data data = SecurityRemoval::Find(where, security, format, metaStock, listing);
        // What the other rows' renames carry away first (a new row that took a renamed row's old
        // symbol) is not there for Save to delete.
        const SecurityRemoval::Security shown{item->text(0), item->text(1), item->text(2)};
        // The row's own rename is left out, as it is dropped when the row goes; the renames of the
        // other rows still run at the save.
        QList<SecurityRemoval::Renamed> renames;
        for (const SecurityTextRename::Change &pending : std::as_const(m_pendingRenames)) {
            if (!sameSecurity(pending.to, shown))
                renames.append({pending.from, pending.to});
        }
        SecurityRemoval::LeaveToRenames(data, where, security, renames, format, listing);
        dataLines << SecurityRemoval::DataLine(security.symbol, data);
        stayingLines << SecurityRemoval::StayingLine(security.symbol, data);
    }
    const QString warning = QStringLiteral("Warning: The securities will also be removed from the MetaStock and ASCII directory!");
    const QString question
        = SecurityRemoval::Question(warning, dataLines, QStringLiteral("Saving the symbol list deletes:"), stayingLines);
    if (question != warning
        && UiPrompts::Message(this, QMessageBox::Warning, question, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Cancel)
        return;
    // The selection is read anew in each pass, as deleting an item takes it out. The saved name is
    // taken before forgetRename(), and the row's index before the delete. With A, B and C listed
    // and A then B removed, both get index 0; put back last first, B returns to 0 and then A,
    // giving A, B, C.
    while (!m_table->selectedItems().isEmpty()) {
        QTreeWidgetItem *item = m_table->selectedItems().first();
        const SecurityRemoval::Security saved = savedSecurity(item);
        m_pendingRemovals.append({{saved.name, saved.symbol, saved.downloadSymbol}, where, metaStock, m_table->indexOfTopLevelItem(item)});
        forgetRename(item);
        delete item;
        m_bModified = true;
    }
    updateButtons();
}

// Gives the removals whose data the save is to delete. They are handled as copies, so filling in
// the list file here does not alter the queue.
QList<CDlgSymbolListEditor::PendingRemoval> CDlgSymbolListEditor::dueRemovals(const QString &listFile) const
{
    QList<PendingRemoval> due;
    for (PendingRemoval removal : m_pendingRemovals) {
        // A security added again since keeps its data; a row renamed onto its symbol does not
        // take it.
        bool listedAgain = false;
        // The symbol on disk decides, not the one shown. A new row X spares the data of a removed
        // X; a row renamed from Y to X still counts as Y, so the data of X goes and that of Y
        // takes its place.
        for (int i = 0; i < m_table->topLevelItemCount() && !listedAgain; ++i)
            listedAgain = savedSymbol(m_table->topLevelItem(i)) == removal.row.symbol;
        if (listedAgain)
            continue;
        // A list saved for the first time is named now.
        if (removal.place.listFile.isEmpty())
            removal.place.listFile = listFile;
        due << removal;
    }
    return due;
}

// Notes in the plan the list file, the files and MetaStock folders the due removals touch, and the
// folder of the renames, before any of them changes. The text files of the renames are not among
// them: renameInText() notes those once it has prepared them. On false the caller puts the plan
// back and gives up the save.
bool CDlgSymbolListEditor::beginPlan(ChangePlan &plan, const QString &listFile)
{
    if (!plan.Begin() || !plan.NoteList(listFile))
        return false;
    const CTextFormat format = CQuoteTextFile().m_format;
    SecurityRemoval::Listing listing;
    for (const PendingRemoval &removal : dueRemovals(listFile)) {
        const SecurityRemoval::Security security{removal.row.name, removal.row.symbol, removal.row.downloadSymbol};
        const SecurityRemoval::Data data = SecurityRemoval::Find(removal.place, security, format, removal.metaStock, listing);
        if (!plan.Note(SecurityRemoval::FilesTouched(security, data)))
            return false;
        for (const QString &folder : SecurityRemoval::MetaStockFoldersTouched(removal.place, security, removal.metaStock)) {
            if (!plan.NoteMetaStock(folder, {security.symbol}))
                return false;
        }
    }
    if (!m_pendingRenames.isEmpty() && !plan.NoteMetaStock(resolvedFolder(m_metaStockFolder->text(), true)))
        return false;
    return plan.Ready();
}

// Deletes the data of the due removals and returns a line for each security or file that stayed. A
// security whose data was not removed gets its row back, so that the list written next still names
// it. cancelled tells whether a removal was stopped.
QStringList CDlgSymbolListEditor::removePendingData(const QString &listFile, ChangePlan &plan, bool &cancelled)
{
    cancelled = false;
    const CTextFormat format = CQuoteTextFile().m_format;
    const QList<PendingRemoval> pending = dueRemovals(listFile);
    if (pending.isEmpty())
        return {};
    // The files of several securities are read beside the window, once each, which may take
    // long in a folder of years of days: the progress shows each file, and Cancel stops between
    // two. The text folders are listed once for every security.
    SecurityRemoval::Listing listing;
    // One step for each security and one for each shared file it has: three securities with 4, 0
    // and 2 shared files make 9 steps.
    int steps = int(pending.size());
    for (const PendingRemoval &removal : std::as_const(pending)) {
        const SecurityRemoval::Security security{removal.row.name, removal.row.symbol, removal.row.downloadSymbol};
        steps += int(SecurityRemoval::Find(removal.place, security, format, removal.metaStock, listing).sharedFiles.size());
    }
    // Sized before the thread starts, so that it only fills elements by index. The rows are put
    // back after the run, as widgets may be used only from the window's own thread.
    QList<SecurityRemoval::Outcome> outcomes(pending.size());
    QList<bool> gone(pending.size(), false);
    CDlgProgress::RunOnThread(this, QStringLiteral("Removing Securities..."), steps, [&](const CDlgProgress::ThreadSteps &reached) {
        for (qsizetype k = 0; k < pending.size(); ++k) {
            const PendingRemoval &removal = pending.at(k);
            SecurityRemoval::Outcome &outcome = outcomes[k];
            // After a stop the loop runs on, to mark the securities that are left as stopped; what
            // was removed before stays removed.
            if (reached.stopped() || !plan.Step()) {
                outcome.stopped = true;
                outcome.why = QStringLiteral("The removal was stopped: its files are as they were.");
                continue;
            }
            const SecurityRemoval::Security security{removal.row.name, removal.row.symbol, removal.row.downloadSymbol};
            gone[k] = SecurityRemoval::RemoveData(removal.place, security, format, removal.metaStock, [] { return true; },
                                                  listing, {reached.step, reached.stopped}, outcome);
            reached.step();
        }
    });
    // List, folder and files of its own still agree for one that stays: it is listed again
    // where it was, the last removed first, so that the list is as it was but for those that went.
    bool rowsBack = false;
    for (qsizetype k = pending.size() - 1; k >= 0; --k) {
        if (gone.at(k))
            continue;
        // Rows may have been taken out since the removal, so an index past the end appends
        // instead.
        const int at = pending.at(k).at;
        appendRow(pending.at(k).row, at < 0 || at > m_table->topLevelItemCount() ? -1 : at);
        rowsBack = true;
    }
    QStringList stayed;
    for (qsizetype k = 0; k < pending.size(); ++k) {
        const PendingRemoval &removal = pending.at(k);
        const SecurityRemoval::Outcome &outcome = outcomes.at(k);
        cancelled = cancelled || outcome.stopped;
        if (!gone.at(k)) {
            QString line = removal.row.symbol + QStringLiteral(" stays in the list: ") + outcome.why;
            // A security can stay in the list although part of its data went; the line then says
            // what was deleted.
            if (QString deleted = SecurityRemoval::DeletedText(outcome); !deleted.isEmpty()) {
                deleted[0] = deleted[0].toUpper();
                line += u' ' + deleted + u'.';
            }
            stayed << line;
        }
        for (const QString &kept : outcome.filesKept)
            stayed << removal.row.symbol + QStringLiteral(": ") + kept;
    }
    if (rowsBack)
        updateButtons();
    return stayed;
}

// Takes the rows out without queuing a removal, so the save leaves their data on disk.
// selectedItems() returns a list of its own, which stays intact while the deleted items leave the
// table.
void CDlgSymbolListEditor::OnRemoveFromListOnly()
{
    // The data of a row changed since the last save stays as it is stored.
    for (const QTreeWidgetItem *item : m_table->selectedItems())
        forgetRename(item);
    qDeleteAll(m_table->selectedItems());
    m_bModified = true;
    updateButtons();
}

// Deletes the selected securities from the MetaStock folder at once, not at the save, and leaves
// their rows in the table. The folder is opened once as a trial, so that an unusable one is
// reported before a copy is made or a record deleted.
void CDlgSymbolListEditor::OnRemoveFromDatabaseOnly()
{
    const QString folder = resolvedFolder(m_metaStockFolder->text(), true);
    CMetaStockWriter check;
    const int32_t opened = folder.isEmpty() ? MsError::DirectoryMissing : check.OpenDirectory(folder);
    check.CloseDirectory();
    if (opened < 0) {
        UiPrompts::Message(this, QMessageBox::Warning,
                           QStringLiteral("The MetaStock directory \"") + folder + QStringLiteral("\" could not be opened: ")
                               + MetaStockFailureText(opened));
        return;
    }
    // The index files as they were are kept beside the new ones.
    for (const char *name : {"Master", "EMaster", "XMaster"}) {
        const QString index = QString::fromLatin1(name);
        QString existing;
        // The names are matched without case, since a file system that tells cases apart may hold
        // "MASTER" as well as "Master".
        for (const QString &file : QDir(folder).entryList(QDir::Files))
            if (file.compare(index, Qt::CaseInsensitive) == 0)
                existing = file;
        if (existing.isEmpty())
            continue;
        // QFile::copy() does not overwrite, so an earlier copy has to go first. The copy therefore
        // shows the index as it was before the latest call, not before the first.
        QFile::remove(folder + u'/' + existing + QStringLiteral("_old"));
        QFile::copy(folder + u'/' + existing, folder + u'/' + existing + QStringLiteral("_old"));
    }
    QStringList failed;
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_table->topLevelItem(i);
        if (!item->isSelected())
            continue;
        CMetaStockWriter writer;
        int32_t result = writer.OpenDirectory(folder);
        // A pending rename has not reached the folder yet, so the record is deleted by the symbol
        // it is stored under, while a failure is reported with the one the table shows.
        if (result >= 0)
            result = writer.DeleteSecurity(savedSymbol(item));
        writer.CloseDirectory();
        if (MetaStockChangeRefused(result))
            failed << item->text(1) + QStringLiteral(": ") + MetaStockFailureText(result);
    }
    m_bModified = true;
    if (!failed.isEmpty())
        UiPrompts::Message(this, QMessageBox::Warning,
                           QStringLiteral("Failed to delete these securities from the MetaStock directory \"") + folder
                               + QStringLiteral("\":\n") + failed.join(u'\n'));
}

// Selects the rows of securities whose last quote is too old, without hiding or removing them, so
// that Remove or another command can follow. Rows selected before stay selected.
void CDlgSymbolListEditor::OnFilter()
{
    CDlgDefineFilter filter(this);
    if (filter.exec() != QDialog::Accepted)
        return;
    QStringList folders;
    const QString metaStockFolder = resolvedFolder(m_metaStockFolder->text(), true);
    // With the split option the quotes lie in subfolders, and each is searched in turn. Where no
    // folder is resolved the list stays empty and nothing is found.
    if (!metaStockFolder.isEmpty() && m_splitMetaStock->isChecked())
        CollectSubfolders(metaStockFolder, folders);
    else if (!metaStockFolder.isEmpty())
        folders << metaStockFolder;
    const int days = TextHelpers::TextToInt(filter.m_strDays);
    const QDate today = Clock::now().date();
    int found = 0;
    for (const QString &folder : std::as_const(folders)) {
        CMetaStockReader reader;
        if (reader.OpenDirectory(folder) < 0)
            continue;
        for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = m_table->topLevelItem(i);
            // With the inactivity option off no row is tested. A security is sought by the symbol
            // the folder still has, not by a new one that waits for the save.
            if (!filter.m_bInactivity || reader.FindSecurity(savedSymbol(item)) < 0)
                continue;
            // Steps one back from the end, so that the read gives the last record.
            reader.GotoEnd();
            reader.SkipRecords(-1);
            reader.ReadNextRecord();
            const QDate last = QDate::fromString(QString::number(reader.GetDate()), QStringLiteral("yyyyMMdd"));
            // With 30 days, a last quote 31 days old is selected and one 30 days old is not. A
            // date that does not parse leaves the row alone.
            if (last.isValid() && last.daysTo(today) > days) {
                item->setSelected(true);
                ++found;
            }
            reader.CloseSecurity();
        }
        reader.CloseDirectory();
    }
    m_table->setFocus();
    if (found > 0)
        UiPrompts::Message(this, QMessageBox::Information, QString::number(found) + QStringLiteral(" securities found!"));
    else
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("No securities found that match the criteria."));
}

// Changes the symbols, the download symbols or both in the whole table, not just in the selected
// rows. The new texts are worked out first; changes holds one entry per row in table order, which
// the second loop relies on. The first row supplies the default shown in the dialog.
void CDlgSymbolListEditor::OnChangePrefix()
{
    if (m_table->topLevelItemCount() == 0)
        return;
    const QTreeWidgetItem *first = m_table->topLevelItem(0);
    CDlgChangePrefix dialog(SymbolListEdits::DefaultAffix({first->text(0), first->text(1), first->text(2)}), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QList<SecurityTextRename::Change> changes;
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_table->topLevelItem(i);
        SecurityTextRename::Change change{{item->text(0), item->text(1), item->text(2)}, {item->text(0), item->text(1), item->text(2)}};
        if (dialog.ApplyToSymbols())
            change.to.symbol = SymbolListEdits::ChangeAffix(item->text(1), dialog.Affix(), dialog.Suffix(), dialog.Remove());
        if (dialog.ApplyToDownloadSymbols())
            change.to.downloadSymbol = SymbolListEdits::ChangeAffix(item->text(2), dialog.Affix(), dialog.Suffix(), dialog.Remove());
        changes << change;
    }
    noteRenames(changes);
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_table->topLevelItem(i);
        const SecurityTextRename::Change &change = changes.at(i);
        // Rows the change did not alter leave the flag alone; noteRenames() skips them too.
        if (change.to.symbol != item->text(1) || change.to.downloadSymbol != item->text(2)) {
            item->setText(1, change.to.symbol);
            item->setText(2, change.to.downloadSymbol);
            m_bModified = true;
        }
    }
}

// Adds the rows of the file, or updates the row that has the same symbol. Since each row is looked
// up after the one before it was stored, a symbol that is new and occurs twice in the file gives
// one row with the later name.
void CDlgSymbolListEditor::OnImportAscii()
{
    CDlgImportAsciiFile dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (const Row &row : std::as_const(dialog.m_rows)) {
        const int existing = findSymbol(row.symbol);
        if (existing < 0) {
            appendRow(row);
            m_bModified = true;
            continue;
        }
        QTreeWidgetItem *item = m_table->topLevelItem(existing);
        // The MetaStock folder and the text files take the new name when the list is saved.
        noteRenames({{{item->text(0), item->text(1), item->text(2)}, {row.name, row.symbol, row.symbol}}});
        // Compared before the texts are set, so an import that brings nothing new does not mark
        // the list as changed.
        if (item->text(0) != row.name || item->text(1) != row.symbol || item->text(2) != row.symbol)
            m_bModified = true;
        item->setText(0, row.name);
        item->setText(1, row.symbol);
        item->setText(2, row.symbol);
    }
    updateButtons();
}

// Takes over the securities of a MetaStock folder. The folder is opened before the question, so
// choosing one without MetaStock files leaves the present list as it is.
void CDlgSymbolListEditor::OnImportMetaStock()
{
    const QString section = QStringLiteral("DownloadList");
    const QString folder = UiPrompts::BrowseForFolder(QStringLiteral("Select a directory containing MetaStock files!"), this,
                                                      TickhaulProfile::GetProfileString(section, QStringLiteral("ImportDir"), QDir::homePath()));
    if (folder.isEmpty())
        return;
    TickhaulProfile::WriteProfileString(section, QStringLiteral("ImportDir"), folder);
    CMetaStockReader reader;
    if (reader.OpenDirectory(folder) < 0) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("The directory does not contain any MetaStock files!"));
        return;
    }
    if (m_table->topLevelItemCount() > 0
        && UiPrompts::Message(this, QMessageBox::Question, QStringLiteral("Do you want to add the new symbols to the existing list?"),
                              QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::No)
        OnNew();
    // Set after OnNew(), which empties this field.
    m_metaStockFolder->setText(folder);
    QString report;
    int inserted = 0;
    const int total = reader.GetSecurityTotal();
    // Bounded by the total as well as by the reader's result, so a failing read ends the loop
    // early and keeps the rows got so far.
    for (int i = 0; i < total && reader.ReadNextSecurity() >= 0; ++i) {
        const QString name = reader.GetSecurityName();
        const QString symbol = reader.GetSecuritySymbol();
        if (findSymbol(symbol) >= 0) {
            report += name + QStringLiteral(" (") + symbol + QStringLiteral(") was not added, because this symbol already exists in this list!\n");
            continue;
        }
        // New rows go above the existing ones in the folder's order: the first at 0, the second at
        // 1. A symbol that occurs twice in the folder is reported as well, as its first row is in
        // the table by then.
        appendRow({name, symbol, symbol}, inserted++);
    }
    if (inserted > 0)
        m_bModified = true;
    reader.CloseDirectory();
    updateButtons();
    if (!report.isEmpty())
        UiPrompts::Message(this, QMessageBox::Information, report);
}

// Writes the rows as the table shows them, unsaved changes included, in UTF-8. It does not count
// as a save: the modified flag and the queues stay.
void CDlgSymbolListEditor::OnExport()
{
    CDlgExportToAscii dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QFile file(dialog.m_strFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        UiPrompts::Message(this, QMessageBox::NoIcon, QStringLiteral("Failed to create the file \"") + dialog.m_strFileName + QStringLiteral("\"!"));
        return;
    }
    file.write(SymbolListEdits::ExportText(Rows(), dialog.m_strColSeparator, dialog.m_bNoLineBreaks).toUtf8());
    file.close();
    UiPrompts::Message(this, QMessageBox::Information,
                       QStringLiteral("The file \"") + dialog.m_strFileName + QStringLiteral("\" was created successfully !"));
}

// Adds the securities of an exchange picked from those the server offers. Two fetches run under a
// progress window, with the choice between them. The server comes from the m_requireServer
// function; where that is not set, or gives an empty name, nothing happens.
void CDlgSymbolListEditor::OnImportExchange()
{
    const QString server = m_requireServer ? m_requireServer() : QString();
    if (server.isEmpty())
        return;
    std::optional<QStringList> exchanges;
    // A false from Run() ends the import without a message; a run that ended without a result gets
    // one.
    if (!WorkerProgress::Run(this, QStringLiteral("Loading the exchanges..."), [&](const std::atomic_bool &cancel) {
            exchanges = ExchangeLookups::FetchExchanges(server, &cancel);
        }))
        return;
    if (!exchanges) {
        UiPrompts::Message(this, QMessageBox::NoIcon, QStringLiteral("Failed to load available exchanges!"));
        return;
    }
    CDlgSelectExchange choice(*exchanges, this);
    if (choice.exec() != QDialog::Accepted)
        return;
    std::optional<QStringList> lines;
    if (!WorkerProgress::Run(this, QStringLiteral("Loading exchange data..."), [&](const std::atomic_bool &cancel) {
            lines = ExchangeLookups::FetchExchangeData(server, choice.m_strExchange, &cancel);
        }))
        return;
    if (!lines) {
        UiPrompts::Message(this, QMessageBox::NoIcon, QStringLiteral("Failed to load exchange data!"));
        return;
    }
    // The table's symbols go along so that securities already listed can be recognised. The two
    // options were filled in by the dialog's accept().
    QStringList symbols;
    for (const Row &row : Rows())
        symbols << row.symbol;
    QString report;
    for (const Row &row : ExchangeLookups::ExchangeRows(*lines, symbols, choice.m_bCheckDupSec, choice.m_bReturnISIN, report)) {
        appendRow(row);
        m_bModified = true;
    }
    updateButtons();
    // The report is cut to 3000 characters, which bounds the size of the message box.
    if (!report.isEmpty())
        UiPrompts::Message(this, QMessageBox::Information, report.left(3000));
}

// Replaces symbols by the codes fetched for the download symbols. The download symbols themselves
// stay, so the downloads ask for the same securities as before.
void CDlgSymbolListEditor::OnIsinCodes()
{
    const QString server = m_requireServer ? m_requireServer() : QString();
    if (server.isEmpty())
        return;
    CDlgIsinWKN choice(this);
    if (choice.exec() != QDialog::Accepted)
        return;
    QStringList downloadSymbols;
    for (const Row &row : Rows())
        downloadSymbols << row.downloadSymbol;
    std::optional<QStringList> lines;
    if (!WorkerProgress::Run(this, QStringLiteral("Loading the codes..."), [&](const std::atomic_bool &cancel) {
            lines = ExchangeLookups::FetchCodes(server, choice.Choice(), downloadSymbols, &cancel);
        }))
        return;
    if (!lines) {
        UiPrompts::Message(this, QMessageBox::NoIcon, QStringLiteral("Failed to get ISIN/WKN codes!"));
        return;
    }
    // The codes are matched to the rows by position, so the table must keep its order between the
    // gathering of the download symbols and this point. An empty code leaves its row as it is.
    const QStringList codes = ExchangeLookups::CodesOfRows(*lines, m_table->topLevelItemCount());
    QList<SecurityTextRename::Change> changes;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QTreeWidgetItem *item = m_table->topLevelItem(int(i));
        if (!codes.at(i).isEmpty() && item->text(1) != codes.at(i))
            changes << SecurityTextRename::Change{{item->text(0), item->text(1), item->text(2)},
                                                  {item->text(0), codes.at(i), item->text(2)}};
    }
    noteRenames(changes);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        QTreeWidgetItem *item = m_table->topLevelItem(int(i));
        // The same test as in the loop above, so the rows changed here are the ones noted there.
        if (!codes.at(i).isEmpty() && item->text(1) != codes.at(i)) {
            item->setText(1, codes.at(i));
            m_bModified = true;
        }
    }
}

// Sorts by the clicked column without regard to case. Each click turns the direction, whichever
// column it is on. The rows are really moved, and the list is saved in table order, hence the
// modified flag.
void CDlgSymbolListEditor::OnSortColumn(int column)
{
    m_bSortAscending = !m_bSortAscending;
    QList<QTreeWidgetItem *> items;
    // takeTopLevelItem() hands the items over without deleting them; they belong to this function
    // until they are added again.
    while (m_table->topLevelItemCount() > 0)
        items << m_table->takeTopLevelItem(0);
    const bool ascending = m_bSortAscending;
    // Stable, so rows equal in this column keep their order: a click on Symbol and then on Name
    // leaves equal names in the order the symbols had. Descending tests for greater and does not
    // reverse the result, so ties stay put there too.
    std::stable_sort(items.begin(), items.end(), [column, ascending](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        const int order = a->text(column).compare(b->text(column), Qt::CaseInsensitive);
        return ascending ? order < 0 : order > 0;
    });
    m_table->addTopLevelItems(items);
    m_bModified = true;
}
