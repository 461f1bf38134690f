/*
 * Finds MetaStock folders below a root and hands the ticked ones to the next page. OnStartScan
 * runs the search as a cancellable job and then rebuilds the tree, whose rows and tick marks are
 * the record of the choice. validatePage reads that tree and stores the result in m_directories of
 * the CAssDefineRules page given to the constructor, so that object must still exist by then. The
 * root folder and the select-all state are kept in the profile between runs.
 */
#include "downloader/app/ui/CAssSelRootDir.h"

#include "downloader/app/SetupWizardFiles.h"
#include "downloader/app/ui/CAssDL.h"
#include "downloader/app/ui/CAssDefineRules.h"
#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString Wizard = QStringLiteral("Wizard");
}

CAssSelRootDir::CAssSelRootDir(CAssDefineRules *rules, QWidget *parent) : QWizardPage(parent), m_rules(rules)
{
    setTitle(QStringLiteral("Select MetaStock Directories"));
    auto *layout = new QVBoxLayout(this);
    const QString noteStyle = QStringLiteral("font-family: Arial; font-weight: bold; color: rgb(255, 0, 0)");
    for (const QString &step : {QStringLiteral("1. Select/Enter a root directory that contains MetaStock files."),
                                QStringLiteral("2. Click on the \"Start scan\" button."),
                                QStringLiteral("3. Select the directories you want to use.")}) {
        auto *label = new QLabel(step, this);
        label->setStyleSheet(noteStyle);
        layout->addWidget(label);
    }
    auto *scanBox = new QGroupBox(QStringLiteral("Scan for MetaStock Directories"), this);
    auto *scanLayout = new QVBoxLayout(scanBox);
    scanLayout->addWidget(new QLabel(QStringLiteral("Root directory (Metastock directory where your files are stored)"), scanBox));
    auto *row = new QHBoxLayout;
    m_directory = new QLineEdit(scanBox);
    auto *browse = new QPushButton(QStringLiteral("B&rowse..."), scanBox);
    auto *scan = new QPushButton(QStringLiteral("&Start scan"), scanBox);
    row->addWidget(m_directory, 1);
    row->addWidget(browse);
    row->addWidget(scan);
    scanLayout->addLayout(row);
    layout->addWidget(scanBox);

    auto *listBox = new QGroupBox(QStringLiteral("Directories"), this);
    auto *listLayout = new QVBoxLayout(listBox);
    m_list = new QTreeWidget(listBox);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Name")});
    m_list->setColumnWidth(0, 340);
    m_selAll = new QCheckBox(QStringLiteral("&Select all"), listBox);
    listLayout->addWidget(m_list);
    listLayout->addWidget(m_selAll);
    layout->addWidget(listBox, 1);

    connect(browse, &QPushButton::clicked, this, &CAssSelRootDir::OnBrowse);
    connect(scan, &QPushButton::clicked, this, &CAssSelRootDir::OnStartScan);
    // setChecked does not emit clicked, so restoring the saved state below does not run
    // OnSelectAll.
    connect(m_selAll, &QCheckBox::clicked, this, &CAssSelRootDir::OnSelectAll);

    m_selAll->setChecked(TickhaulProfile::GetProfileInt(Wizard, QStringLiteral("m_bSelAll"), 0) != 0);
    // The home folder stands in until a first scan has stored a root.
    m_directory->setText(TickhaulProfile::GetProfileString(Wizard, QStringLiteral("m_strDirectory"), QDir::homePath()));
}

void CAssSelRootDir::initializePage()
{
    m_found.clear();
}

void CAssSelRootDir::OnBrowse()
{
    const QString folder = UiPrompts::BrowseForFolder(QStringLiteral("Select a directory where to write the historical quotes."),
                                                      this, m_directory->text());
    if (!folder.isEmpty())
        m_directory->setText(folder);
}

void CAssSelRootDir::OnStartScan()
{
    // The scan runs to its end (or its cancel) before the page goes on, so only one scan ever
    // fills the list; a cancelled scan leaves the list as it was.
    TickhaulProfile::WriteProfileString(Wizard, QStringLiteral("m_strDirectory"), m_directory->text());
    // Read once up front, so that the job works on its own string and does not touch the widget.
    const QString root = m_directory->text();
    QStringList found;
    if (!WorkerProgress::Run(this, QStringLiteral("Searching MetaStock directories..."),
                             [&](const std::atomic_bool &cancel) { found = SetupWizardFiles::FindMetaStockFolders(root, &cancel); }))
        return;
    m_found = found;
    m_list->clear();
    for (const QString &folder : std::as_const(m_found)) {
        auto *item = new QTreeWidgetItem({folder});
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        // New rows take the present select-all state, so they agree with the box from the start.
        item->setCheckState(0, m_selAll->isChecked() ? Qt::Checked : Qt::Unchecked);
        // Inserting at 0 reverses the order: folders found as A, B, C are shown as C, B, A, and
        // validatePage passes them on in that shown order. The tree owns the item from here on.
        m_list->insertTopLevelItem(0, item);
    }
    if (m_found.isEmpty())
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("No securities found!"));
}

// Sets the rows alike, discarding ticks made by hand; unticking a single row later does not change
// the box.
void CAssSelRootDir::OnSelectAll()
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, m_selAll->isChecked() ? Qt::Checked : Qt::Unchecked);
    m_list->setFocus();
}

// Collects the choice from the tree and not from m_found, since only the rows carry the tick
// state. Before a first scan the tree is empty, so the page refuses to go on.
bool CAssSelRootDir::validatePage()
{
    QStringList chosen;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            chosen << m_list->topLevelItem(i)->text(0);
    }
    if (chosen.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Select at least one MetaStock directory!"));
        return false;
    }
    // Replaces the earlier choice, so going back and ticking other folders leaves none of the old
    // ones behind.
    m_rules->m_directories = chosen;
    // Saved only once the page is accepted, whereas the root folder is saved at the start of a
    // scan, even one that is then cancelled.
    TickhaulProfile::WriteProfileInt(Wizard, QStringLiteral("m_bSelAll"), m_selAll->isChecked() ? 1 : 0);
    return true;
}

int CAssSelRootDir::nextId() const
{
    return CAssDL::DefineRules;
}
