#include "downloader/quotefiles/ui/CDlgASCIIFormatTemplates.h"

#include "downloader/quotefiles/ui/DialogPrompter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CDlgASCIIFormatTemplates::CDlgASCIIFormatTemplates(QWidget *parent)
    : QDialog(parent), m_prompter(&DialogPrompter::standard())
{
    setWindowTitle(QStringLiteral("ASCII Format Templates"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Supported programs"), this));
    m_list = new QListWidget(this);
    m_list->addItems(PresetNames());
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgASCIIFormatTemplates::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgASCIIFormatTemplates::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

QStringList CDlgASCIIFormatTemplates::PresetNames()
{
    return {QStringLiteral("Advanced Get 7.x"), QStringLiteral("EWA 3"), QStringLiteral("EWA II/Win Waves32"),
            QStringLiteral("FCharts SE"), QStringLiteral("MetaStock Downloader"), QStringLiteral("MS Excel"),
            QStringLiteral("Neuroshell Day Trader"), QStringLiteral("Sierra Chart EOD"),
            QStringLiteral("Sierra Chart Intraday"), QStringLiteral("Supercharts 4"),
            QStringLiteral("Tradestation 2000i"), QStringLiteral("Tradestation 4"), QStringLiteral("Wealth-Lab"),
            QStringLiteral("Wiso")};
}

void CDlgASCIIFormatTemplates::accept()
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        m_prompter->message(this, QMessageBox::Information, QStringLiteral("Please select a file format!"));
        return;
    }
    m_strFormat = item->text();
    QDialog::accept();
}
