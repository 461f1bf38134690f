/*
 * Showing the dialog loads m_strValue into the edit and selects it whole, so typing replaces it;
 * accept alone copies the edited text back.
 */
#include "downloader/quotefiles/ui/CDlgEnterValue.h"

#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QFormLayout>
#include <QLineEdit>

CDlgEnterValue::CDlgEnterValue(const QString &value, QWidget *parent)
    : QDialog(parent)
    , m_strValue(value)
{
    setWindowTitle(QStringLiteral("Enter Value"));
    m_edit = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Value:"), m_edit);
    UiPrompts::LayOutFormDialog(this, form);
}

void CDlgEnterValue::showEvent(QShowEvent *event)
{
    m_edit->setText(m_strValue);
    m_edit->selectAll();
    m_edit->setFocus();
    QDialog::showEvent(event);
}

// An edit left empty is accepted too and gives an empty value.
void CDlgEnterValue::accept()
{
    m_strValue = m_edit->text();
    QDialog::accept();
}
