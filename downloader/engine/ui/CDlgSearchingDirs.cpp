#include "downloader/engine/ui/CDlgSearchingDirs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CDlgSearchingDirs::CDlgSearchingDirs(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Searching Directories"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    // A bar without a range moves by itself, in place of the old animation clip.
    auto *busy = new QProgressBar(this);
    busy->setRange(0, 0);
    layout->addWidget(busy);
    layout->addWidget(new QLabel(QStringLiteral("Please be patient as a large search can take a few minutes to complete."),
                                 this));
    // Closing the popup ends the search like Cancel.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
