/*
 * Edits the inactivity filter: a switch and a number of days, both remembered in the profile. The
 * constructor loads them into the members and widgets; accept copies the widgets back and saves
 * them. After Cancel the members still hold the values that were loaded.
 */
#include "downloader/app/ui/CDlgDefineFilter.h"

#include "downloader/base/TickhaulProfile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("DefineFilter");

} // namespace

CDlgDefineFilter::CDlgDefineFilter(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Define Filters"));
    // The day count stays text all the way from profile to edit field and back; "20" applies when
    // nothing is stored.
    m_strDays = TickhaulProfile::GetProfileString(Section, QStringLiteral("m_strDays"), QStringLiteral("20"));
    m_bInactivity = TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bInactivity"), 1) != 0;
    m_inactivity = new QCheckBox(QStringLiteral("Filter securities that have no activity the last"), this);
    m_inactivity->setChecked(m_bInactivity);
    m_days = new QLineEdit(m_strDays, this);
    m_days->setMaximumWidth(60);
    auto *row = new QHBoxLayout;
    row->addWidget(m_inactivity);
    row->addWidget(m_days);
    row->addWidget(new QLabel(QStringLiteral("days"), this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

// The members are updated first, so the profile and the caller get the same values.
void CDlgDefineFilter::accept()
{
    m_bInactivity = m_inactivity->isChecked();
    m_strDays = m_days->text();
    TickhaulProfile::WriteProfileString(Section, QStringLiteral("m_strDays"), m_strDays);
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bInactivity"), m_bInactivity ? 1 : 0);
    QDialog::accept();
}
