/*
 * Collects the path and description of a symbol list, for a new entry or, when m_pItem is set, for
 * an existing tree item. showEvent fills the edit fields from the members, OnBrowse replaces the
 * path, and accept copies the fields back. A caller therefore sets m_pItem and m_strCaptionName
 * before the dialog is shown and reads the results after OK.
 */
#include "downloader/app/ui/CDlgAddSymbolList.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

CDlgAddSymbolList::CDlgAddSymbolList(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Symbol List"));
    m_file = new QLineEdit(this);
    m_description = new QLineEdit(this);
    auto *browse = new QPushButton(QStringLiteral("B&rowse..."), this);
    // Push buttons in a QDialog are auto-default, so without this Enter could open the file picker
    // instead of confirming.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &CDlgAddSymbolList::OnBrowse);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Symbol list file:"), fileRow);
    form->addRow(QStringLiteral("Description:"), m_description);
    UiPrompts::LayOutFormDialog(this, form);
    setMinimumWidth(480);
}

void CDlgAddSymbolList::showEvent(QShowEvent *event)
{
    // The item's values replace whatever the caller put in the members; without an item the
    // caller's own values are shown.
    if (m_pItem) {
        setWindowTitle(QStringLiteral("Edit Symbol List \"") + m_strCaptionName + u'"');
        m_strFile = m_pItem->listPath;
        m_strDescription = m_pItem->description;
    } else {
        setWindowTitle(QStringLiteral("Add a Symbol List to the Group \"") + m_strCaptionName + u'"');
    }
    m_file->setText(m_strFile);
    m_description->setText(m_strDescription);
    QDialog::showEvent(event);
}

void CDlgAddSymbolList::OnBrowse()
{
    m_strFile = m_file->text();
    m_strDescription = m_description->text();
    const QString start = TickhaulProfile::GetProfileString(QStringLiteral("Directories"), QStringLiteral("Openportfolio"),
                                                            QDir::homePath());
    const QString filter = QStringLiteral("Tickhaul symbol list files (*.tkh);;All files (*)");
    QStringList chosen;
    // An existing item is given one path, so only adding offers a multiple selection.
    if (m_pItem) {
        const QString path = UiPrompts::FileName(this, QStringLiteral("Select a Symbol List File!"), start, filter, false);
        if (!path.isEmpty())
            chosen << path;
    } else {
        chosen = UiPrompts::FileNames(this, QStringLiteral("Select a Symbol List File!"), start, filter);
    }
    if (chosen.isEmpty())
        return;
    // The semicolon must match the one accept splits at: "a.tkh;b.tkh" becomes two entries in
    // m_arrFiles.
    m_strFile = chosen.join(u';');
    TickhaulProfile::WriteProfileString(QStringLiteral("Directories"), QStringLiteral("Openportfolio"),
                                        TextHelpers::GetDirectoryPart(chosen.last()));
    m_file->setText(m_strFile);
}

void CDlgAddSymbolList::accept()
{
    m_strFile = m_file->text();
    m_strDescription = m_description->text();
    // Checked before the item is touched: an empty path keeps the dialog open and leaves the item
    // as it was.
    if (m_strFile.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("You have to select a symbol list!"));
        m_file->setFocus();
        return;
    }
    if (m_pItem)
        m_pItem->SetSymbolList(m_strFile, m_strDescription);
    m_arrFiles = m_strFile.split(u';');
    QDialog::accept();
}
