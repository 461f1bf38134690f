/*
 * Offers four quote sources in a fixed list and remembers the choice in the profile. The
 * constructor reads the stored name to preselect a server, and only accept writes it back, so
 * Cancel leaves the profile as it was.
 */
#include "downloader/engine/ui/CDlgSelectServer.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/QuoteSources.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("DownloadQuotes");
const QString ServerKey = QStringLiteral("m_strServer");

} // namespace

CDlgSelectServer::CDlgSelectServer(QWidget *parent)
    : QDialog(parent)
    , m_server(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Select a Server"));
    m_server->setEditable(false);
    m_server->addItems({QuoteSources::Yahoo, QuoteSources::Msn, QuoteSources::Intraday, QuoteSources::Forex});
    // The first server whose name begins with the stored text; none when nothing does.
    const QString stored = TickhaulProfile::GetProfileString(Section, ServerKey, QuoteSources::Yahoo);
    // Here -1 means no match yet and ends the loop once replaced; if it survives, the box shows no
    // choice. The comparison is case-sensitive, and an empty stored text matches the first server.
    int selected = -1;
    for (int i = 0; i < m_server->count() && selected < 0; ++i) {
        if (m_server->itemText(i).startsWith(stored))
            selected = i;
    }
    m_server->setCurrentIndex(selected);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgSelectServer::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgSelectServer::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_server);
    layout->addWidget(buttons);
    m_server->setMinimumContentsLength(40);
}

void CDlgSelectServer::accept()
{
    // Stored before the dialog closes, so whoever waits on it already finds the new server in the
    // profile.
    TickhaulProfile::WriteProfileString(Section, ServerKey, m_server->currentText());
    QDialog::accept();
}
