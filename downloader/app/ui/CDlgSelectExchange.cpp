/*
 * Lets the user pick one exchange from a given list and set two import options. The constructor
 * builds the widgets and ticks the options as the last accepted dialog stored them; accept()
 * copies the widgets into the public fields, which a caller reads once exec() has returned
 * Accepted.
 */
#include "downloader/app/ui/CDlgSelectExchange.h"

#include "downloader/base/TickhaulProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("DlgSelectExchange");

} // namespace

CDlgSelectExchange::CDlgSelectExchange(const QStringList &exchanges, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select an Exchange"));
    auto *exchangeGroup = new QGroupBox(QStringLiteral("Exchange"), this);
    m_exchange = new QComboBox(exchangeGroup);
    // The list comes in by const reference, so a copy is sorted; without regard to case "amex"
    // comes before "NYSE".
    QStringList sorted = exchanges;
    sorted.sort(Qt::CaseInsensitive);
    m_exchange->addItems(sorted);
    auto *exchangeLayout = new QVBoxLayout(exchangeGroup);
    exchangeLayout->addWidget(m_exchange);
    auto *options = new QGroupBox(QStringLiteral("Other options"), this);
    m_duplicates = new QCheckBox(QStringLiteral("Check for duplicate securities"), options);
    m_isin = new QCheckBox(QStringLiteral("Return ISIN symbol codes"), options);
    m_duplicates->setChecked(TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bCheckDupSec"), 0) != 0);
    m_isin->setChecked(TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bReturnISIN"), 0) != 0);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(m_duplicates);
    optionsLayout->addWidget(m_isin);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // QDialog::accept is virtual, so OK runs the override below; Cancel leaves the fields and the
    // stored options untouched.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(exchangeGroup);
    layout->addWidget(options);
    layout->addWidget(buttons);
}

void CDlgSelectExchange::accept()
{
    // The fields are filled before the base call, which closes the dialog and ends exec(). An
    // empty combo box gives an empty exchange name.
    m_strExchange = m_exchange->currentText();
    m_bCheckDupSec = m_duplicates->isChecked();
    m_bReturnISIN = m_isin->isChecked();
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bCheckDupSec"), m_bCheckDupSec ? 1 : 0);
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bReturnISIN"), m_bReturnISIN ? 1 : 0);
    QDialog::accept();
}
