/*
 * Shows and stores the connection settings of the options sheet: time-out, retries, parallel
 * downloads, delay, dial-up entry and proxy. The constructor only builds the fields; Load fills
 * them from the settings and the secret store, and Apply checks them and writes them back. Load
 * must have run before Apply, or Apply would judge and store fields that were never filled. The
 * proxy password takes a path of its own through the secret store.
 */
#include "downloader/app/ui/CDlgInetConSett.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/dialup/CRasDialer.h"
#include "platform/secrets/SecretStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

// Other dialogs keep their values in this section too, so an entry name added here must not
// collide with theirs.
const QString Section = QStringLiteral("DownloadOptions");

QString readText(const char *name, const QString &defaultText = {})
{
    return TickhaulProfile::GetProfileString(Section, QString::fromLatin1(name), defaultText);
}
void writeText(const char *name, const QString &value)
{
    TickhaulProfile::WriteProfileString(Section, QString::fromLatin1(name), value);
}
void writeInt(const char *name, int value)
{
    TickhaulProfile::WriteProfileInt(Section, QString::fromLatin1(name), value);
}

// Offers the numbers 1 to last, with number n at index n - 1. The box is not editable, so it can
// hold no other text.
QComboBox *numberCombo(QWidget *parent, int last)
{
    auto *combo = new QComboBox(parent);
    for (int i = 1; i <= last; ++i)
        combo->addItem(QString::number(i));
    return combo;
}

} // namespace

CDlgInetConSett::CDlgInetConSett(QWidget *parent) : COptionsPage(parent)
{
    auto *form = new QFormLayout(this);
    m_timeOut = new QCheckBox(QStringLiteral("&Time-out in seconds per request"), this);
    m_timeOutInterval = numberCombo(this, 240);
    form->addRow(m_timeOut, m_timeOutInterval);
    m_retry = new QCheckBox(QStringLiteral("&Number of retries for every request to the server"), this);
    m_requests = numberCombo(this, 20);
    form->addRow(m_retry, m_requests);
    // The pattern admits digits only but also an empty text, so the ranges are checked again in
    // Apply.
    const auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    m_simDownloads = new QLineEdit(this);
    m_simDownloads->setValidator(digits);
    form->addRow(QStringLiteral("Number of simultaneous downloads (only used for historical download)"), m_simDownloads);
    m_initDelay = new QLineEdit(this);
    m_initDelay->setValidator(digits);
    form->addRow(QStringLiteral("Initial delay between requests (milliseconds)"), m_initDelay);
    m_dialUp = new QCheckBox(QStringLiteral("Cr&eate a dial-up connection before a download starts"), this);
    form->addRow(m_dialUp);
    m_connection = new QComboBox(this);
    form->addRow(QStringLiteral("Connection"), m_connection);
    m_proxy = new QCheckBox(QStringLiteral("&Use a proxy server"), this);
    form->addRow(m_proxy);
    m_proxyName = new QLineEdit(this);
    m_proxyPort = new QLineEdit(this);
    m_proxyUser = new QLineEdit(this);
    m_proxyPassword = new QLineEdit(this);
    m_proxyPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Name"), m_proxyName);
    form->addRow(QStringLiteral("Port"), m_proxyPort);
    form->addRow(new QLabel(QStringLiteral("Note: Port 8080 is the right value in most cases"), this));
    form->addRow(QStringLiteral("Username"), m_proxyUser);
    form->addRow(QStringLiteral("Password"), m_proxyPassword);
    enableWhile(m_timeOut, {m_timeOutInterval});
    enableWhile(m_retry, {m_requests});
    enableWhile(m_dialUp, {m_connection});
    enableWhile(m_proxy, {m_proxyName, m_proxyPort, m_proxyUser, m_proxyPassword});
}

// Adds the dial-up entries to whatever the box already holds, so a second call on the same page
// would list them twice.
void CDlgInetConSett::Load()
{
    QStringList entries;
    CRasDialer dialer;
    // The entries have to be in the box before the stored connection is looked for below.
    if (dialer.EnumEntries(entries))
        m_connection->addItems(entries);
    m_timeOut->setChecked(TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bTimeOut"), 1) != 0);
    // A stored number the list does not offer, such as "300" where it ends at 240, changes nothing
    // and leaves the first entry, "1", selected.
    m_timeOutInterval->setCurrentText(readText("m_strTimeOutInterval", QStringLiteral("60")));
    m_retry->setChecked(TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bRetryDownload"), 0) != 0);
    m_requests->setCurrentText(readText("m_strRequests", QStringLiteral("3")));
    m_simDownloads->setText(readText("m_strSimDownloads", QStringLiteral("20")));
    m_initDelay->setText(readText("m_strInitDelay", QStringLiteral("0")));
    m_dialUp->setChecked(TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bUseRasConnection"), 0) != 0);
    const QString connection = readText("m_strConnection");
    // Takes the first entry that begins with the stored name in any case: "work" finds "Work VPN".
    // An empty stored name skips the loop, since every entry begins with an empty text and the
    // first one would be picked by accident.
    int match = -1;
    for (int i = 0; i < m_connection->count() && match < 0 && !connection.isEmpty(); ++i) {
        if (m_connection->itemText(i).startsWith(connection, Qt::CaseInsensitive))
            match = i;
    }
    // Without a match the index is -1, which leaves no entry selected; Apply then refuses as long
    // as dial-up is ticked.
    m_connection->setCurrentIndex(match);
    m_proxy->setChecked(TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bUseProxy"), 0) != 0);
    m_proxyName->setText(readText("m_strProxyName", QString::fromUtf16(DefaultProxyName)));
    m_proxyPort->setText(readText("m_strProxyPort", QStringLiteral("8080")));
    m_proxyUser->setText(readText("m_strProxyUser"));
    // With no stored password the field stays empty, and Apply treats an empty field as "no
    // password", so loading and saving untouched fields changes nothing.
    m_proxyPassword->setText(SecretStore::Instance().Read(QString::fromUtf16(ProxyPasswordKey)).value_or(QString()));
}

// All checks come before the first write, so a refused page leaves the settings and the stored
// password as they were. Returning false tells the sheet to stay open.
bool CDlgInetConSett::Apply()
{
    // Returns false itself, so that a check can show its message and leave in one statement.
    const auto refuse = [this](const QString &text) {
        UiPrompts::Message(this, QMessageBox::Information, text);
        return false;
    };
    if (m_proxy->isChecked() && m_proxyName->text().isEmpty()) {
        refuse(QStringLiteral("You have to enter a proxy server name!"));
        m_proxyName->setFocus();
        return false;
    }
    // The accepted range is 1 to 20: "1" and "20" pass, "0" and "21" are refused.
    const int downloads = TextHelpers::TextToInt(m_simDownloads->text());
    if (downloads <= 0)
        return refuse(QStringLiteral("The number of simultaneous downloads must be greater than 0!"));
    if (downloads > 20)
        return refuse(QStringLiteral("The number of simultaneous downloads cannot be greater than 20!"));
    if (TextHelpers::TextToInt(m_initDelay->text()) < 0)
        return refuse(QStringLiteral("The initial delay must be greater than 0!"));
    if (m_dialUp->isChecked() && m_connection->currentText().isEmpty())
        return refuse(QStringLiteral("Please select a valid dial-up connection!"));

    writeInt("m_bUseProxy", m_proxy->isChecked());
    writeText("m_strProxyName", m_proxyName->text());
    writeText("m_strProxyPort", m_proxyPort->text());
    writeText("m_strProxyUser", m_proxyUser->text());
    // An emptied field removes the entry instead of storing an empty password, so clearing the
    // field is how a user gets rid of the stored one.
    if (m_proxyPassword->text().isEmpty())
        SecretStore::Instance().Remove(QString::fromUtf16(ProxyPasswordKey));
    else
        SecretStore::Instance().Write(QString::fromUtf16(ProxyPasswordKey), m_proxyPassword->text());
    writeText("m_strSimDownloads", m_simDownloads->text());
    writeText("m_strInitDelay", m_initDelay->text());
    writeText("m_strTimeOutInterval", m_timeOutInterval->currentText());
    writeInt("m_bTimeOut", m_timeOut->isChecked());
    writeInt("m_bRetryDownload", m_retry->isChecked());
    writeText("m_strRequests", m_requests->currentText());
    writeInt("m_bUseRasConnection", m_dialUp->isChecked());
    // With nothing selected this stores an empty text, which Load reads as no connection.
    writeText("m_strConnection", m_connection->currentText());
    return true;
}
