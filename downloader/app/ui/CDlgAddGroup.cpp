/*
 * Edits a group's name and description in two text fields. showEvent fills the fields, from
 * m_pItem if one is set, so callers must set m_pItem and m_strCaptionName before showing the
 * dialog. accept writes to an item only once the name has passed the check, so cancelling leaves a
 * given item as it was.
 */
#include "downloader/app/ui/CDlgAddGroup.h"

#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QFormLayout>
#include <QLineEdit>

CDlgAddGroup::CDlgAddGroup(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Group"));
    m_name = new QLineEdit(this);
    m_description = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Group name:"), m_name);
    form->addRow(QStringLiteral("Description:"), m_description);
    UiPrompts::LayOutFormDialog(this, form);
    setMinimumWidth(360);
}

void CDlgAddGroup::showEvent(QShowEvent *event)
{
    if (m_pItem) {
        setWindowTitle(QStringLiteral("Edit group \"") + m_strCaptionName + u'"');
        m_strGroupName = m_pItem->text;
        m_strDescription = m_pItem->description;
    }
    m_name->setText(m_strGroupName);
    m_description->setText(m_strDescription);
    m_name->setFocus();
    QDialog::showEvent(event);
}

void CDlgAddGroup::accept()
{
    m_strGroupName = m_name->text();
    m_strDescription = m_description->text();
    // Only the name is required; an empty description is accepted.
    if (m_strGroupName.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Enter a group name!"));
        m_name->setFocus();
        return;
    }
    CTreeItemData *item = m_pItem ? m_pItem : &m_newItem;
    item->SetGroup(m_strGroupName, m_strDescription);
    QDialog::accept();
}
