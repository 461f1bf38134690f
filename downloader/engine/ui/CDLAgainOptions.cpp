/*
 * Asks which kind of failed securities to download again and for which dates, and leaves the
 * answers in public members that the caller reads once the dialog is accepted. The constructor
 * restores the last saved kind, while history starts off and both dates start at the clock's
 * current day. The history flag follows its check box at once; the kind and dates are taken over
 * and saved on OK.
 */
#include "downloader/engine/ui/CDLAgainOptions.h"

#include "downloader/base/TickhaulProfile.h"
#include "platform/runtime/Clock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString againOptionsSection = QStringLiteral("DownloadOptions");

} // namespace

CDLAgainOptions::CDLAgainOptions(QWidget *parent)
    : QDialog(parent)
    , m_history(new QCheckBox(QStringLiteral("&Download historical data"), this))
    , m_start(new QDateEdit(Clock::now().date(), this))
    , m_end(new QDateEdit(Clock::now().date(), this))
{
    setWindowTitle(QStringLiteral("Select Securities"));
    // The position here is the value saved as m_iSecType, so a new order would change what a
    // stored setting selects.
    const char *kinds[] = {"&Errors", "&Warnings", "Errors &and warnings"};
    auto *form = new QFormLayout;
    for (int k = 0; k < 3; ++k) {
        m_kinds[k] = new QRadioButton(QString::fromLatin1(kinds[k]), this);
        form->addRow(m_kinds[k]);
    }
    form->addRow(m_history);
    form->addRow(QStringLiteral("Start Date"), m_start);
    form->addRow(QStringLiteral("End Date"), m_end);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDLAgainOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDLAgainOptions::reject);
    connect(m_history, &QCheckBox::toggled, this, &CDLAgainOptions::OnHistorical);

    // The value indexes the three radio buttons, so a stored 7 becomes 2 and a negative one 0.
    m_iSecType = std::clamp(TickhaulProfile::GetProfileInt(againOptionsSection, QStringLiteral("m_iSecType"), 0), 0, 2);
    m_kinds[m_iSecType]->setChecked(true);
    // The box starts unchecked without a toggled signal, so this call is what greys out the dates
    // at first.
    OnHistorical();
}

void CDLAgainOptions::SetHistorical(bool on)
{
    m_history->setChecked(on);
    // setChecked emits toggled on a change alone; this call brings flag and date fields in line
    // either way.
    OnHistorical();
}

void CDLAgainOptions::OnHistorical()
{
    m_bDownloadHistorical = m_history->isChecked();
    m_start->setEnabled(m_bDownloadHistorical);
    m_end->setEnabled(m_bDownloadHistorical);
}

void CDLAgainOptions::accept()
{
    for (int k = 0; k < 3; ++k) {
        if (m_kinds[k]->isChecked())
            m_iSecType = k;
    }
    // 5 March 2024 becomes "20240305". The dates are filled in even with history off, so
    // m_bDownloadHistorical tells whether they count.
    m_strStartDate = m_start->date().toString(QStringLiteral("yyyyMMdd"));
    m_strEndDate = m_end->date().toString(QStringLiteral("yyyyMMdd"));
    TickhaulProfile::WriteProfileInt(againOptionsSection, QStringLiteral("m_iSecType"), m_iSecType);
    TickhaulProfile::WriteProfileString(againOptionsSection, QStringLiteral("m_strStartDate"), m_strStartDate);
    TickhaulProfile::WriteProfileString(againOptionsSection, QStringLiteral("m_strEndDate"), m_strEndDate);
    QDialog::accept();
}
