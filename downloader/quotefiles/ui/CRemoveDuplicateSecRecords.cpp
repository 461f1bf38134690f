/*
 * Finds securities that occur more than once in symbol lists, shows them as checkable rows, and
 * lets the user remove or export them. The search starts with the first show of the dialog and not
 * in the constructor, so m_strPortfolioFile has to be set before then. The m_duplicates object
 * does the searching, removing and exporting, while the rows hold only its texts. Those texts
 * double as keys: they are handed back to find a row's list path or to remove its entry, so they
 * must not be altered for display.
 */
#include "downloader/quotefiles/ui/CRemoveDuplicateSecRecords.h"

#include "downloader/quotefiles/SymbolListFiles.h"
#include "downloader/quotefiles/ui/ToolProgress.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

CRemoveDuplicateSecRecords::CRemoveDuplicateSecRecords(SymbolListFiles &files, QWidget *parent)
    : QDialog(parent)
    , m_duplicates(files)
{
    setWindowTitle(QStringLiteral("Remove duplicate Security Records"));
    // The exported file is opened through this replaceable function, which by default hands it to
    // the desktop's application for that file type.
    m_openFile = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    m_list = new QTreeWidget(this);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("-")});
    m_list->setHeaderHidden(true);
    m_list->setColumnWidth(0, 650);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_export = new QPushButton(QStringLiteral("Export to Excel"), this);
    m_selectList = new QPushButton(QStringLiteral("&Select all entries of selected symbol list"), this);
    m_remove = new QPushButton(QStringLiteral("Remove selected securities"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    m_selectAll = new QCheckBox(QStringLiteral("&Select all"), this);
    m_selectAll->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_export);
    buttons->addWidget(m_selectList);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_selectAll);
    layout->addLayout(buttons);
    resize(700, 420);

    connect(m_export, &QPushButton::clicked, this, &CRemoveDuplicateSecRecords::OnExportToExcel);
    connect(m_selectList, &QPushButton::clicked, this, &CRemoveDuplicateSecRecords::OnSelectListEntries);
    connect(m_remove, &QPushButton::clicked, this, &CRemoveDuplicateSecRecords::OnRemoveSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_selectAll, &QCheckBox::clicked, this, &CRemoveDuplicateSecRecords::OnSelectAll);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CRemoveDuplicateSecRecords::updateButtons);
    // Sets the initial button state, since no selection change has been signalled yet.
    updateButtons();
}

void CRemoveDuplicateSecRecords::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_bSearched)
        return;
    // Set before the search starts, so a further show event, even one arriving during the search,
    // does not start a second one that would add the rows again.
    m_bSearched = true;
    FindDuplicates();
}

void CRemoveDuplicateSecRecords::updateButtons()
{
    // The button refers to one symbol list, so it needs exactly one selected row to name it.
    m_selectList->setEnabled(m_list->selectedItems().size() == 1);
}

// Runs the search and fills the list with one unchecked row per text. The inner block ends the
// progress object before the message box can appear.
void CRemoveDuplicateSecRecords::FindDuplicates()
{
    {
        ToolProgress progress(this, QStringLiteral("Checking for duplicate Securities..."));
        // The search reports back through this callback, which advances the progress and repaints
        // the list by hand while the dialog is busy.
        m_duplicates.FindDuplicates(m_strPortfolioFile, [&progress, this] {
            progress.StepIt();
            m_list->repaint();
        });
        const QStringList &rows = m_duplicates.RowTexts();
        if (!rows.isEmpty()) {
            progress.SetTitle(QStringLiteral("Adding securities to the list view..."));
            // The progress is reused for the second phase, so its range is set to the number of
            // rows and its position goes back to 0.
            progress.SetRange(0, int(rows.size()));
            progress.SetPos(0);
            // Painting is suspended while rows are added, so that a long list is not redrawn for
            // each one; it has to be switched on again afterwards.
            m_list->setUpdatesEnabled(false);
            const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
            for (const QString &text : rows) {
                auto *item = new QTreeWidgetItem({text});
                item->setIcon(0, icon);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
                m_list->addTopLevelItem(item);
                progress.StepIt();
            }
            m_list->setUpdatesEnabled(true);
        }
    }
    if (m_duplicates.RowTexts().isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("No duplicate records found!"));
        // Queued because this runs inside showEvent: the dialog is closed from the event loop once
        // the show has been dealt with.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
}

// Takes the list path from the current row's text and checks every row whose text ends with that
// path. Rows of other lists keep the marks they have.
void CRemoveDuplicateSecRecords::OnSelectListEntries()
{
    const QTreeWidgetItem *current = m_list->currentItem();
    if (!current)
        return;
    const QString path = DuplicateSecurities::RowListPath(current->text(0));
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->text(0).endsWith(path))
            item->setCheckState(0, Qt::Checked);
    }
}

void CRemoveDuplicateSecRecords::OnRemoveSelected()
{
    if (m_list->selectedItems().isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("No securities selected!"));
        return;
    }
    ToolProgress progress(this, QStringLiteral("Removing duplicate Securities..."));
    progress.SetRange(0, m_list->topLevelItemCount());
    // Goes from the last row to the first, because taking a row out moves the later ones up. With
    // rows 0 to 3 and 1 and 3 checked, 3 goes first and row 1 is still at index 1.
    for (int row = m_list->topLevelItemCount() - 1; row >= 0; --row) {
        progress.StepIt();
        QTreeWidgetItem *item = m_list->topLevelItem(row);
        if (item->checkState(0) != Qt::Checked)
            continue;
        // A row whose list cannot be read stays, still checked.
        if (!m_duplicates.RemoveRow(item->text(0)))
            continue;
        // The row goes only after its entry was removed successfully. takeTopLevelItem hands over
        // ownership, so the item has to be deleted here.
        delete m_list->takeTopLevelItem(row);
        // Repaints only when the removed row's index is a multiple of 50, such as 100, 50 or 0, to
        // show headway without a redraw for each row.
        if (row % 50 == 0)
            repaint();
    }
}

// Writes the findings to a CSV file the user names and then opens it. An empty name ends the
// export with nothing written.
void CRemoveDuplicateSecRecords::OnExportToExcel()
{
    // The user names the file: a fixed path in a shared place is neither portable nor safe.
    const QString path = UiPrompts::FileName(this, QStringLiteral("Export to Excel"),
                                             QDir::homePath() + QStringLiteral("/excel.csv"),
                                             QStringLiteral("CSV files (*.csv);;All files (*)"), true);
    if (path.isEmpty())
        return;
    QFile file(path);
    // Truncate empties an existing file as soon as it is opened, so its former content is gone
    // even if the export fails later.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        UiPrompts::Message(this, QMessageBox::Warning,
                           QStringLiteral("Failed to open the file \"") + path + QStringLiteral("\"!"));
        return;
    }
    bool written;
    {
        ToolProgress progress(this, QStringLiteral("Exporting data to Excel..."));
        progress.SetRange(0, int(m_duplicates.Occurrences().size()));
        written = m_duplicates.Export(file, [&progress] { progress.StepIt(); });
        // Buffered data may reach the disk only on close, so the file is closed before its error
        // state is read. The result of Export is kept too, since a successful close can reset an
        // earlier error.
        file.close();
        written = written && file.error() == QFileDevice::NoError;
    }
    if (!written) {
        UiPrompts::Message(this, QMessageBox::Warning,
                           QStringLiteral("Failed to write the file \"") + path + QStringLiteral("\"!"));
        return;
    }
    // The function may be empty, in which case the file is written but not opened.
    if (m_openFile)
        m_openFile(path);
}

// Sets every row to the state of the box, overwriting marks made one by one.
void CRemoveDuplicateSecRecords::OnSelectAll()
{
    m_bSelectAll = m_selectAll->isChecked();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, m_bSelectAll ? Qt::Checked : Qt::Unchecked);
    m_list->viewport()->update();
}
