/*
 * Builds the options dialog from the stored settings and writes them back when the user confirms.
 * The constructor fills two check boxes and a folder field from one settings section; accept()
 * checks the folder, stores the three values and closes. Cancel goes to QDialog::reject, which
 * leaves the settings as they were.
 */
#include "downloader/app/ui/CUpdateSLOptions.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("UpdateSymbolList");

int stored(const QString &name, int defaultValue)
{
    return TickhaulProfile::GetProfileInt(Section, name, defaultValue);
}

} // namespace

// Static, so the folder can be asked for without building the dialog. The constructor fills its
// field from here too, which keeps the default in one place.
QString CUpdateSLOptions::DeletedItemsFolder()
{
    return TickhaulProfile::GetProfileString(Section, QStringLiteral("m_strDirectory"),
                                             TextHelpers::DefaultMetaStockFolder() + QStringLiteral("/Deleted Items"));
}

CUpdateSLOptions::CUpdateSLOptions(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Options"));
    m_confirm = new QCheckBox(QStringLiteral("Manually &confirm changes"), this);
    m_confirm->setChecked(stored(QStringLiteral("m_bConfirmChanges"), 0) != 0);
    m_store = new QCheckBox(QStringLiteral("&Store deleted securities in following directory"), this);
    m_store->setChecked(stored(QStringLiteral("m_bStoreDeletedSec"), 0) != 0);
    m_folder = new QLineEdit(DeletedItemsFolder(), this);
    // Set by hand because the connection below reacts to later toggles only; the check box got its
    // stored state before it was connected.
    m_folder->setEnabled(m_store->isChecked());
    connect(m_store, &QCheckBox::toggled, m_folder, &QWidget::setEnabled);
    auto *browse = new QPushButton(QStringLiteral("&Browse"), this);
    // Keeps Browse from becoming the default button when it has the focus, so Enter does not open
    // the folder chooser.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = UiPrompts::BrowseForFolder(QStringLiteral("Select a Directory!"), this, m_folder->text());
        if (!folder.isEmpty())
            m_folder->setText(folder);
    });
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_confirm);
    layout->addWidget(m_store);
    layout->addLayout(folderRow);
    layout->addWidget(buttons);
}

void CUpdateSLOptions::accept()
{
    // An empty folder matters only while storing is on. Returning without QDialog::accept keeps
    // the dialog open with the entries intact.
    if (m_store->isChecked() && m_folder->text().isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Critical, QStringLiteral("Please enter a directory!"));
        m_folder->setFocus();
        return;
    }
    // The folder is written even when storing is off, so a path typed earlier is still there when
    // the option is turned on again.
    TickhaulProfile::WriteProfileString(Section, QStringLiteral("m_strDirectory"), TextHelpers::StripTrailingBackslash(m_folder->text()));
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bConfirmChanges"), m_confirm->isChecked() ? 1 : 0);
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bStoreDeletedSec"), m_store->isChecked() ? 1 : 0);
    QDialog::accept();
}
