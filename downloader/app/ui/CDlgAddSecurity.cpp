/*
 * Takes in or edits a security's name, symbol and download symbol. Members carry the data both
 * ways: the constructor loads the two options from the profile, showEvent copies the members into
 * the widgets, and accept copies the widgets back. Members must therefore be set before the dialog
 * is shown. With auto-fill on, the download symbol is the one field to type in and the other two
 * follow it. The options are stored only when the entry passes the checks.
 */
#include "downloader/app/ui/CDlgAddSecurity.h"

#include "downloader/app/ui/Launcher.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/LookUpPages.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("AppendSecurity");

} // namespace

CDlgAddSecurity::CDlgAddSecurity(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Security"));
    m_name = new QLineEdit(this);
    m_name->setMaxLength(300);
    m_symbol = new QLineEdit(this);
    m_downloadSymbol = new QLineEdit(this);
    m_autoFill = new QCheckBox(QStringLiteral("&Enter download symbol only"), this);
    m_duplicates = new QCheckBox(QStringLiteral("&Check for duplicate security symbol"), this);
    // The button opens the Yahoo look-up page; its arrow drops the menu of the other services.
    auto *lookUp = new QToolButton(this);
    lookUp->setText(QStringLiteral("&Look up..."));
    lookUp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lookUp->setPopupMode(QToolButton::MenuButtonPopup);
    connect(lookUp, &QToolButton::clicked, this, [] { Launcher::OpenUrl(LookUpPages::Yahoo(QStringLiteral("us"))); });
    auto *services = new QMenu(lookUp);
    services->addAction(QStringLiteral("Yahoo"), this, [] { Launcher::OpenUrl(LookUpPages::Yahoo(QStringLiteral("us"))); });
    services->addAction(QuoteSources::IntradayWebName, this, [] { Launcher::OpenUrl(LookUpPages::IntradaySymbolSearch()); });
    services->addAction(QStringLiteral("MSN"), this, [] { Launcher::OpenUrl(LookUpPages::MsnSymbolFinder()); });
    // No look-up page of this service is known: it is listed, and cannot be chosen.
    services->addAction(QStringLiteral("Wallstreetcity"))->setEnabled(false);
    lookUp->setMenu(services);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Security name:"), m_name);
    form->addRow(QStringLiteral("Security symbol:"), m_symbol);
    auto *downloadRow = new QHBoxLayout;
    downloadRow->addWidget(m_downloadSymbol, 1);
    downloadRow->addWidget(lookUp);
    form->addRow(QStringLiteral("Download symbol:"), downloadRow);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Add"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Ca&ncel"), QDialogButtonBox::RejectRole);
    // accept is virtual, so this connection reaches the override below with its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_autoFill);
    layout->addWidget(m_duplicates);
    layout->addWidget(buttons);
    connect(m_autoFill, &QCheckBox::toggled, this, &CDlgAddSecurity::applyAutoFill);
    // textChanged also fires for setText from code, so the order of steps in showEvent matters.
    // The name field holds at most 300 characters: a text of 350 reaches the symbol in full, but
    // the name gets its first 300.
    connect(m_downloadSymbol, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_autoFill->isChecked()) {
            m_name->setText(text.left(399));
            m_symbol->setText(text.left(399));
        }
    });
    m_bAutoFill = TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bAutoFill"), 0) != 0;
    m_bCheckForDuplicates = TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bCheckForDupRecords"), 0) != 0;
}

void CDlgAddSecurity::showEvent(QShowEvent *event)
{
    m_name->setText(m_strName);
    m_symbol->setText(m_strSymbol);
    // On the first show the auto-fill box is still unticked here, so the textChanged handler does
    // not replace the name and symbol just loaded; ticking the box first would lose them.
    m_downloadSymbol->setText(m_strDownloadSymbol);
    m_autoFill->setChecked(m_bAutoFill);
    m_duplicates->setChecked(m_bCheckForDuplicates);
    if (m_bEditMode) {
        setWindowTitle(QStringLiteral("Modify Security"));
        // Relies on the Add button being first in the list and on the dialog having a single
        // button box.
        findChild<QDialogButtonBox *>()->buttons().first()->setText(QStringLiteral("&Apply changes"));
        // The hidden box still holds the value set above, so accept writes the option back
        // unchanged.
        m_duplicates->hide();
    }
    // toggled fires only on a change, so if the box was already in the wanted state, this call is
    // what brings the fields in line with it.
    applyAutoFill();
    QDialog::showEvent(event);
}

void CDlgAddSecurity::applyAutoFill()
{
    // Disabled fields still take setText from code, so they go on following the download symbol
    // while the user cannot type in them.
    m_name->setEnabled(!m_autoFill->isChecked());
    m_symbol->setEnabled(!m_autoFill->isChecked());
}

void CDlgAddSecurity::accept()
{
    m_strName = m_name->text();
    m_strSymbol = m_symbol->text();
    m_strDownloadSymbol = m_downloadSymbol->text();
    m_bAutoFill = m_autoFill->isChecked();
    m_bCheckForDuplicates = m_duplicates->isChecked();
    // The text references see the values just stored above. Checks run from top to bottom and stop
    // at the first empty field: with name and symbol both empty, only the name message appears.
    const struct { const QString &text; QLineEdit *edit; const char *message; } checks[] = {
        {m_strName, m_name, "You have to enter a security name!"},
        {m_strSymbol, m_symbol, "You have to enter a security symbol!"},
        {m_strDownloadSymbol, m_downloadSymbol,
         "You have to enter a symbol that uses Yahoo to identify a security!\nFor symbol lookup click on the \"Look up\" button."}};
    for (const auto &check : checks) {
        if (check.text.isEmpty()) {
            UiPrompts::Message(this, QMessageBox::Information, QString::fromLatin1(check.message));
            check.edit->setFocus();
            return;
        }
    }
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bAutoFill"), m_bAutoFill ? 1 : 0);
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bCheckForDupRecords"), m_bCheckForDuplicates ? 1 : 0);
    QDialog::accept();
}
