#include "downloader/quotefiles/ui/CDlgFindRecord.h"

#include "downloader/quotefiles/TextHelpers.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CDlgFindRecord::CDlgFindRecord(QWidget *parent)
    : QDialog(parent)
    , m_dateMode(new QRadioButton(QStringLiteral("Find &date"), this))
    , m_numberMode(new QRadioButton(QStringLiteral("Find &record number"), this))
    , m_label(new QLabel(this))
    , m_number(new QLineEdit(this))
    , m_date(new QDateEdit(QDate::currentDate(), this))
{
    setWindowTitle(QStringLiteral("Find Record"));
    m_date->setCalendarPopup(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_dateMode);
    layout->addWidget(m_numberMode);
    auto *row = new QHBoxLayout;
    row->addWidget(m_label);
    row->addWidget(m_number);
    row->addWidget(m_date);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgFindRecord::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgFindRecord::reject);
    connect(m_dateMode, &QRadioButton::toggled, this, [this] { applyMode(); });
    m_dateMode->setChecked(true);
    applyMode();
}

void CDlgFindRecord::applyMode()
{
    m_iMode = m_numberMode->isChecked() ? 1 : 0;
    m_label->setText(m_iMode == 0 ? QStringLiteral("Date to find") : QStringLiteral("Record to"));
    m_date->setVisible(m_iMode == 0);
    m_number->setVisible(m_iMode == 1);
}

void CDlgFindRecord::accept()
{
    m_strRecordNumber = m_number->text();
    const QDate date = m_date->date();
    m_strDate = TextHelpers::IntToText(date.year()) + TextHelpers::IntToText(date.month(), true)
        + TextHelpers::IntToText(date.day(), true);
    QDialog::accept();
}
