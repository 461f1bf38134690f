/*
 * Edits two settings for MetaStock folders, the number of symbols a folder may hold and the
 * five-field data files. The constructor loads them and accept writes them back; Cancel writes
 * nothing.
 */
#include "downloader/app/ui/CDlgMetaStockFormat.h"

#include "downloader/base/TickhaulProfile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("DownloadOptions");
const QString FormatKey = QStringLiteral("m_iMSFormat");
const QString FiveFieldsKey = QStringLiteral("m_b5DataFields");

} // namespace

CDlgMetaStockFormat::CDlgMetaStockFormat(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("MetaStock Format Options"));
    auto *group = new QGroupBox(QStringLiteral("Maximum number of symbols in a directory"), this);
    auto *groupLayout = new QVBoxLayout(group);
    // The position in this table is the number that is stored: 0 for 255 symbols, 1 for 2000, 2
    // for 6000. Reordering the texts would change the meaning of settings already stored.
    const char *const texts[] = {"255 (Tradestation, MetaStock 6.52 or lower)", "2000 (MetaStock 7.X or higher)",
                                 "6000 (MetaStock 8.X or higher)"};
    for (int i = 0; i < 3; ++i) {
        m_capacity[i] = new QRadioButton(QString::fromLatin1(texts[i]), group);
        groupLayout->addWidget(m_capacity[i]);
    }
    m_fiveFields = new QCheckBox(
        QStringLiteral("Create data files containing only 5 data fields (Use this option if you use e.g. SuperCharts)"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_fiveFields);
    layout->addWidget(buttons);

    const int format = TickhaulProfile::GetProfileInt(Section, FormatKey, 2);
    // A stored number outside 0 to 2 selects no button, and accept then leaves that entry
    // untouched unless the user picks one.
    if (format >= 0 && format <= 2)
        m_capacity[format]->setChecked(true);
    m_fiveFields->setChecked(TickhaulProfile::GetProfileInt(Section, FiveFieldsKey, 0) != 0);
}

void CDlgMetaStockFormat::accept()
{
    TickhaulProfile::WriteProfileInt(Section, FiveFieldsKey, m_fiveFields->isChecked() ? 1 : 0);
    // The buttons share a parent and so exclude each other; at most one of the three passes
    // writes.
    for (int i = 0; i < 3; ++i) {
        if (m_capacity[i]->isChecked())
            TickhaulProfile::WriteProfileInt(Section, FormatKey, i);
    }
    QDialog::accept();
}
