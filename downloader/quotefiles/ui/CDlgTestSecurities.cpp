/*
 * Lists the securities of a MetaStock folder, optionally with its subfolders, and either sorts the
 * records of the selected ones or tests them. ListFolder reads one folder into rows that carry
 * name, symbol, folder and, as hidden data, the data file path; fill decides which folders are
 * read. OnAction then works from these rows alone and opens the folders again through a writer or
 * a test object. Findings go to a separate results window, whose find requests are passed on
 * through this dialog's own signal. Folder and check-box states are kept in the profile, in a
 * section both modes share.
 */
#include "downloader/quotefiles/ui/CDlgTestSecurities.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockSearch.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CPriceDataTest.h"
#include "downloader/quotefiles/SecuritySorter.h"
#include "downloader/quotefiles/ui/CDlgTestResults.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString securitiesSection = QStringLiteral("SecurityDlg");
// Item data role under which column 0 of each row keeps the path of the security's data file.
constexpr int DataPathRole = Qt::UserRole;

} // namespace

CDlgTestSecurities::CDlgTestSecurities(Mode mode, const QString &folder, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_folder(folder)
    , m_folderLabel(new QLabel(this))
    , m_includeSubfolders(new QCheckBox(QStringLiteral("&Include sub directories"), this))
    , m_removeDuplicates(new QCheckBox(QStringLiteral("&Delete duplicate records"), this))
    , m_list(new QTreeWidget(this))
    , m_action(new QPushButton(mode == Mode::Sort ? QStringLiteral("&Sort") : QStringLiteral("&Test"), this))
{
    using namespace TickhaulProfile;
    setWindowTitle(mode == Mode::Sort ? QStringLiteral("Sorting Price Data") : QStringLiteral("Testing Price Data"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Folder"), this));
    top->addWidget(m_folderLabel, 1);
    auto *browse = new QPushButton(QStringLiteral("&Browse"), this);
    top->addWidget(browse);
    layout->addLayout(top);
    layout->addWidget(m_includeSubfolders);
    layout->addWidget(m_removeDuplicates);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Symbol"), QStringLiteral("Directory")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setColumnWidth(0, 200);
    m_list->setColumnWidth(1, 140);
    m_list->setColumnWidth(2, 120);
    layout->addWidget(new QLabel(QStringLiteral("Securities"), this));
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_action);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(browse, &QPushButton::clicked, this, &CDlgTestSecurities::OnBrowse);
    connect(m_action, &QPushButton::clicked, this, &CDlgTestSecurities::OnAction);
    connect(close, &QPushButton::clicked, this, &CDlgTestSecurities::reject);

    // The boxes are restored before the first listing because ListFolder reads the subfolder box.
    // Without stored values, subfolders are off and deleting duplicates is on.
    m_includeSubfolders->setChecked(GetProfileInt(securitiesSection, QStringLiteral("m_bIncludeSubDirs"), 0) != 0);
    m_removeDuplicates->setChecked(GetProfileInt(securitiesSection, QStringLiteral("m_bRemoveDupRecords"), 1) != 0);
    m_removeDuplicates->setVisible(mode == Mode::Sort);
    // A folder given by the opener wins; the stored one is used only when none was passed.
    if (m_folder.isEmpty())
        m_folder = GetProfileString(securitiesSection, QStringLiteral("m_strDirectory"));
    m_folderLabel->setText(m_folder);
    m_list->clear();
    ListFolder(m_folder);
    updateButton();
}

void CDlgTestSecurities::updateButton()
{
    m_action->setEnabled(m_list->topLevelItemCount() > 0);
}

// Adds the securities of one folder to the list. With the subfolder box cleared it replaces the
// rows and reports a folder that cannot be opened; with the box set it adds to the existing rows,
// so the caller has to clear the list first, as fill does.
void CDlgTestSecurities::ListFolder(const QString &folder)
{
    const bool withSubfolders = m_includeSubfolders->isChecked();
    if (!withSubfolders)
        m_list->clear();
    // An empty folder name is no error: the list stays as it is and no message appears.
    if (folder.isEmpty())
        return;
    CMetaStockReader reader;
    const int32_t opened = reader.OpenDirectory(folder);
    if (opened < 0) {
        // In a subfolder scan, folders without MetaStock files are to be expected, so a failed
        // open is passed over silently instead of raising a message for each one.
        if (!withSubfolders) {
            // Tells a folder without an EMASTER file from one that has the file but could not be
            // opened; only the second case shows the reader's error text.
            if (!MetaStockFile::Exists(folder, QStringLiteral("EMASTER")))
                UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("The directory \"") + folder
                                       + QStringLiteral("\" does not contain any MetaStock files!"));
            else
                UiPrompts::Message(this, QMessageBox::Information,
                                   QStringLiteral("Failed to open the directory.\n") + MetaStockErrorText(opened));
        }
        return;
    }
    const int count = reader.GetSecurityCount();
    for (int i = 0; i < count; ++i) {
        // A failed read ends the listing but keeps the rows read so far, and the directory is
        // still closed below.
        if (reader.ReadNextSecurity() < 0)
            break;
        auto *item = new QTreeWidgetItem(QStringList{reader.GetSecurityName(), reader.GetSecuritySymbol(), folder});
        // A symbol may be listed once per periodicity: its data file says which row is which.
        item->setData(0, DataPathRole, reader.GetDataFilePath());
        // Inserting at i keeps the reader's order within a folder but puts each further folder
        // above the earlier ones: A, B followed by C, D gives C, D, A, B.
        m_list->insertTopLevelItem(i, item);
    }
    reader.CloseDirectory();
}

void CDlgTestSecurities::fill()
{
    m_list->clear();
    if (m_includeSubfolders->isChecked()) {
        // The chosen folder itself comes first, and CollectSubfolders is handed the same list to
        // extend.
        QStringList folders{m_folder};
        CollectSubfolders(m_folder, folders);
        for (const QString &folder : folders)
            ListFolder(folder);
    } else {
        ListFolder(m_folder);
    }
    updateButton();
}

void CDlgTestSecurities::OnBrowse()
{
    const QString chosen = UiPrompts::BrowseForFolder(QStringLiteral("Select a MetaStock Directory!"), this, m_folder);
    // An empty result means no folder was chosen; folder, profile and rows all stay unchanged.
    if (chosen.isEmpty())
        return;
    m_folder = chosen;
    m_folderLabel->setText(chosen);
    TickhaulProfile::WriteProfileString(securitiesSection, QStringLiteral("m_strDirectory"), chosen);
    TickhaulProfile::WriteProfileInt(securitiesSection, QStringLiteral("m_bIncludeSubDirs"), m_includeSubfolders->isChecked());
    fill();
}

// Runs the sort or the test on the selected rows. With nothing selected it offers to select all
// rows, and any answer but Yes ends it without touching data.
void CDlgTestSecurities::OnAction()
{
    if (m_list->selectedItems().isEmpty()) {
        if (UiPrompts::Message(this, QMessageBox::Question,
                               QStringLiteral("No securities selected. Do you want to select all securities?"),
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        m_list->selectAll();
        m_list->setFocus();
    }
    if (m_mode == Mode::Sort) {
        // The duplicate setting is stored when a sort starts, so a change to the box without
        // sorting is not remembered.
        TickhaulProfile::WriteProfileInt(securitiesSection, QStringLiteral("m_bRemoveDupRecords"), m_removeDuplicates->isChecked());
        CMetaStockWriter writer;
        // The null button text leaves the progress window without a cancel button. Being window
        // modal, it also blocks input to this dialog, so the rows cannot be changed by the user
        // while the loop walks them.
        QProgressDialog progress(QStringLiteral("Sorting Items..."), QString(), 0, m_list->topLevelItemCount(), this);
        progress.setWindowModality(Qt::WindowModal);
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            progress.setValue(i + 1);
            QTreeWidgetItem *item = m_list->topLevelItem(i);
            // The directory is opened per row because rows may come from different folders. Rows
            // that are not selected, or whose folder cannot be opened, are skipped.
            if (!item->isSelected() || writer.OpenDirectory(item->text(2)) < 0)
                continue;
            // With the box cleared repeated records stay: the records are put in order only.
            const int32_t result = SecuritySorter::SortSecurity(writer, item->data(0, DataPathRole).toString(),
                                                                m_removeDuplicates->isChecked());
            // After an error, OK goes on with the next row and Cancel stops. Leaving by break
            // still reaches CloseDirectory, and securities sorted before that stay sorted.
            if (result < 0 && UiPrompts::Message(this, QMessageBox::Information, MetaStockErrorText(result),
                                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Cancel)
                break;
        }
        writer.CloseDirectory();
        return;
    }
    CPriceDataTest test;
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    QProgressDialog progress(QString(), QString(), 0, int(selected.size()), this);
    progress.setWindowModality(Qt::WindowModal);
    int step = 0;
    // Walks the list and not the selection, so securities are tested in the order shown; step
    // counts only selected rows to match the progress range.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (!item->isSelected())
            continue;
        progress.setValue(++step);
        progress.setWindowTitle(QStringLiteral("Testing: ") + item->text(1));
        QString error;
        // A failed check is reported only when it supplies an error text. The data file path picks
        // the right record set when one symbol is listed for several periodicities.
        if (!test.CheckSecurity(item->text(2), item->text(1), &error, item->data(0, DataPathRole).toString())
            && !error.isEmpty())
            UiPrompts::Message(this, QMessageBox::Critical, error);
    }
    progress.close();
    if (!test.HasResults()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Security does not contain any errors!"));
    } else {
        // The results window copies the findings it is given, so it can outlive the local test
        // object. open() returns at once, and the window deletes itself when closed.
        auto *results = new CDlgTestResults(test.m_names, test.m_messages, test.m_kinds, this);
        results->setAttribute(Qt::WA_DeleteOnClose);
        results->SetServices(m_lists, m_gaps);
        results->SetFindingDates(test.m_dates);
        connect(results, &CDlgTestResults::findSymbol, this, &CDlgTestSecurities::findSymbol);
        results->open();
    }
    m_list->setFocus();
}

void CDlgTestSecurities::closeEvent(QCloseEvent *event)
{
    // Toggling the box has no handler of its own, so its state is saved here as well as in
    // OnBrowse.
    TickhaulProfile::WriteProfileInt(securitiesSection, QStringLiteral("m_bIncludeSubDirs"), m_includeSubfolders->isChecked());
    QDialog::closeEvent(event);
}
