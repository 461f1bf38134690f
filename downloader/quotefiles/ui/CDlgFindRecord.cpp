/*
 * Two radio buttons choose between a date picker and a number edit that share one row. Their
 * handlers set m_nMode, and showMode then shows the matching input, so the mode steers both the
 * view and the check in accept. The result strings are filled in accept, from both inputs.
 */
#include "downloader/quotefiles/ui/CDlgFindRecord.h"

#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/CTypedDateEdit.h"
#include "platform/runtime/Clock.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CDlgFindRecord::CDlgFindRecord(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find Record"));
    m_dateMode = new QRadioButton(QStringLiteral("Find &date"), this);
    m_numberMode = new QRadioButton(QStringLiteral("Find &record number"), this);
    m_label = new QLabel(this);
    m_date = new CTypedDateEdit(Clock::now().date(), this);
    m_date->setCalendarPopup(true);
    m_number = new QLineEdit(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *input = new QHBoxLayout;
    input->addWidget(m_label);
    input->addWidget(m_date);
    input->addWidget(m_number);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_dateMode);
    layout->addWidget(m_numberMode);
    layout->addLayout(input);
    layout->addWidget(buttons);

    m_dateMode->setChecked(true);
    // A switch toggles both buttons, one off and one on; acting on the one turned on runs showMode
    // once for each switch.
    connect(m_dateMode, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_nMode = FindDate;
            showMode();
        }
    });
    connect(m_numberMode, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_nMode = FindRecordNumber;
            showMode();
        }
    });
    showMode();
}

void CDlgFindRecord::showMode()
{
    const bool byDate = m_nMode == FindDate;
    m_label->setText(byDate ? QStringLiteral("Date to find") : QStringLiteral("Record to"));
    m_date->setVisible(byDate);
    m_number->setVisible(!byDate);
}

// In date mode the typed date must be taken over first; if that fails, the dialog stays open and
// the result strings keep their values. The record number is handed on as typed, without a check.
// 5 January 2004 gives 20040105.
void CDlgFindRecord::accept()
{
    if (m_nMode == FindDate && !m_date->TakeTyped())
        return;
    m_strRecordNumber = m_number->text();
    const QDate date = m_date->date();
    m_strDate = TextHelpers::IntToText(date.year()) + TextHelpers::IntToText(date.month(), true)
        + TextHelpers::IntToText(date.day(), true);
    QDialog::accept();
}
