/*
 * Asks whether the look-up should use the ISIN or the WKN, with ISIN chosen at first; the caller
 * runs the dialog and then asks Choice.
 */
#include "downloader/app/ui/CDlgIsinWKN.h"

#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

CDlgIsinWKN::CDlgIsinWKN(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ISIN or WKN"));
    m_isin = new QRadioButton(QStringLiteral("&ISIN"), this);
    m_wkn = new QRadioButton(QStringLiteral("&WKN (only for German securities)"), this);
    m_isin->setChecked(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_isin);
    layout->addWidget(m_wkn);
    layout->addWidget(buttons);
}

// Says nothing about OK or Cancel, so a caller has to test the dialog's result before it uses the
// number.
int CDlgIsinWKN::Choice() const
{
    return m_wkn->isChecked() ? 1 : 0;
}
