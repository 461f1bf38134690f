#include "downloader/engine/ui/CDlgSearchingDirs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CDlgSearchingDirs::CDlgSearchingDirs(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Searching Directories"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    // A bar without a range moves by itself while the search runs.
    auto *busy = new QProgressBar(this);
    busy->setRange(0, 0);
    layout->addWidget(busy);
    m_text = new QLabel(QStringLiteral("Please be patient as a large search can take a few minutes to complete."), this);
    layout->addWidget(m_text);
    // Closing the popup ends the search like Cancel.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString CDlgSearchingDirs::Text() const
{
    return m_text->text();
}

void CDlgSearchingDirs::reject()
{
    // The search ends at its next safe point, which may be a while (a server that is slow to
    // answer): until then the popup stays over its opener, whose commands wait.
    if (m_stopping)
        return;
    m_stopping = true;
    m_text->setText(QStringLiteral("Stopping... Please wait until the current step has ended."));
    m_cancel->setEnabled(false);
    Q_EMIT stopRequested();
}
