/*
 * Asks for a prefix or suffix, whether to remove it, and which kinds of symbol it concerns. The
 * dialog changes no symbols itself: the accessors read the widgets directly, so the caller queries
 * them after OK while the dialog object still exists.
 */
#include "downloader/app/ui/CDlgChangePrefix.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CDlgChangePrefix::CDlgChangePrefix(const QString &affix, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Change Prefix/Suffix"));
    auto *affixGroup = new QGroupBox(QStringLiteral("Prefix/Suffix"), this);
    m_affix = new QLineEdit(affix, affixGroup);
    m_remove = new QCheckBox(QStringLiteral("&Remove"), affixGroup);
    auto *affixLayout = new QVBoxLayout(affixGroup);
    affixLayout->addWidget(m_affix);
    affixLayout->addWidget(m_remove);
    auto *applyGroup = new QGroupBox(QStringLiteral("Apply Changes to"), this);
    m_symbols = new QCheckBox(QStringLiteral("&Symbols"), applyGroup);
    m_downloadSymbols = new QCheckBox(QStringLiteral("&Download symbols"), applyGroup);
    // By default only download symbols are affected. The two boxes are independent, so both or
    // neither may be ticked.
    m_downloadSymbols->setChecked(true);
    auto *applyLayout = new QVBoxLayout(applyGroup);
    applyLayout->addWidget(m_symbols);
    applyLayout->addWidget(m_downloadSymbols);
    auto *whatGroup = new QGroupBox(QStringLiteral("Change what"), this);
    // Sharing whatGroup as parent makes the two radio buttons exclusive, which is why Suffix()
    // alone tells the caller which one was chosen.
    m_prefix = new QRadioButton(QStringLiteral("&Prefix"), whatGroup);
    m_suffix = new QRadioButton(QStringLiteral("&Suffix"), whatGroup);
    m_suffix->setChecked(true);
    auto *whatLayout = new QVBoxLayout(whatGroup);
    whatLayout->addWidget(m_prefix);
    whatLayout->addWidget(m_suffix);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(affixGroup);
    layout->addWidget(applyGroup);
    layout->addWidget(whatGroup);
    layout->addWidget(buttons);
    m_affix->setFocus();
}

// Returned exactly as typed, without trimming, and possibly empty. Ticking Remove does not clear
// or disable the field.
QString CDlgChangePrefix::Affix() const { return m_affix->text(); }
bool CDlgChangePrefix::Remove() const { return m_remove->isChecked(); }
bool CDlgChangePrefix::ApplyToSymbols() const { return m_symbols->isChecked(); }
bool CDlgChangePrefix::ApplyToDownloadSymbols() const { return m_downloadSymbols->isChecked(); }
bool CDlgChangePrefix::Suffix() const { return m_suffix->isChecked(); }
