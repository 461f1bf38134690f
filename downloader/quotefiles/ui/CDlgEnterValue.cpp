#include "downloader/quotefiles/ui/CDlgEnterValue.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CDlgEnterValue::CDlgEnterValue(const QString &value, QWidget *parent)
    : QDialog(parent)
    , m_strValue(value)
{
    setWindowTitle(QStringLiteral("Enter Value"));
    m_edit = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Value:"), m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CDlgEnterValue::showEvent(QShowEvent *event)
{
    m_edit->setText(m_strValue);
    m_edit->selectAll();
    m_edit->setFocus();
    QDialog::showEvent(event);
}

void CDlgEnterValue::accept()
{
    m_strValue = m_edit->text();
    QDialog::accept();
}
