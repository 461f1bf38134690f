#include "downloader/quotefiles/ui/CDlgEnterValue.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

CDlgEnterValue::CDlgEnterValue(QWidget *parent)
    : QDialog(parent)
    , m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Enter Value"));
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Value:"), m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgEnterValue::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgEnterValue::reject);
}

void CDlgEnterValue::showEvent(QShowEvent *event)
{
    m_edit->setText(m_strValue);
    QDialog::showEvent(event);
}

void CDlgEnterValue::accept()
{
    m_strValue = m_edit->text();
    QDialog::accept();
}
