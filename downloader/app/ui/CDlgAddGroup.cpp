#include "downloader/app/ui/CDlgAddGroup.h"

#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CDlgAddGroup::CDlgAddGroup(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Group"));
    m_name = new QLineEdit(this);
    m_description = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Group name:"), m_name);
    form->addRow(QStringLiteral("Description:"), m_description);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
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
    if (m_strGroupName.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Enter a group name!"));
        m_name->setFocus();
        return;
    }
    CTreeItemData *item = m_pItem ? m_pItem : &m_newItem;
    item->SetGroup(m_strGroupName, m_strDescription);
    QDialog::accept();
}
