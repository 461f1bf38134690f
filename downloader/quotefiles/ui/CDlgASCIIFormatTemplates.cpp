/*
 * Shows a fixed list of program names and hands the chosen one back as text in m_strSelected. The
 * OK button and a double-click both end in accept(), which refuses to close until a row is
 * selected. Callers should read m_strSelected only after the dialog was accepted, since cancelling
 * leaves it untouched.
 */
#include "downloader/quotefiles/ui/CDlgASCIIFormatTemplates.h"

#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

// These strings serve both as row captions and as the value returned in m_strSelected, so
// rewording one also changes what callers receive.
QStringList CDlgASCIIFormatTemplates::PresetNames()
{
    return {QStringLiteral("Advanced Get 7.x"), QStringLiteral("EWA 3"), QStringLiteral("EWA II/Win Waves32"),
            QStringLiteral("FCharts SE"), QStringLiteral("MetaStock Downloader"), QStringLiteral("MS Excel"),
            QStringLiteral("Neuroshell Day Trader"), QStringLiteral("Sierra Chart EOD"),
            QStringLiteral("Sierra Chart Intraday"), QStringLiteral("Supercharts 4"),
            QStringLiteral("Tradestation 2000i"), QStringLiteral("Tradestation 4"), QStringLiteral("Wealth-Lab"),
            QStringLiteral("Wiso")};
}

CDlgASCIIFormatTemplates::CDlgASCIIFormatTemplates(QWidget *parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("ASCII Format Templates"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Supported programs"), this));
    m_list->addItems(PresetNames());
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgASCIIFormatTemplates::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgASCIIFormatTemplates::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CDlgASCIIFormatTemplates::accept);
}

void CDlgASCIIFormatTemplates::accept()
{
    // Qt tracks the current item and the selection separately, so a row can be current without
    // being selected; both are required here.
    if (!m_list->currentItem() || !m_list->currentItem()->isSelected()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Please select a file format!"));
        return;
    }
    // Stored before the base call, so that handlers of the accepted signal already see the choice.
    m_strSelected = m_list->currentItem()->text();
    QDialog::accept();
}
