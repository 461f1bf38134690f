/*
 * Edits four data folders and two switches, all kept in the profile. One table drives the reading,
 * layout, browsing and saving of the folders: entries 0 and 1 are the root folders for the
 * sub-folder mode, 2 and 3 the folders for the one-directory mode. The constructor loads the
 * settings, updateEnabling opens only the pair that fits the chosen mode, and accept writes
 * everything back; Cancel leaves the profile unchanged.
 */
#include "downloader/app/ui/CDlgDataFolders.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One row of the table: the profile section and key, which default folder applies, and the texts
// for the label and the folder picker.
struct Folder { const char16_t *section; const char16_t *value; bool metaStock; const char16_t *label; const char16_t *title; };
// The order is fixed by the index arithmetic below and by the header's field(n): the first pair
// belongs to the sub-folder mode, the second to the one-directory mode.
const Folder Folders[] = {
    {u"DataFolders", u"m_strMSRootFolder", true, u"MetaStock root folder", u"Select a root folder for all MetaStock files!"},
    {u"DataFolders", u"m_strAsciiRootFolder", false, u"ASCII files root folder", u"Select a root folder for all Ascii files!"},
    {u"DownloadQuotes", u"m_strPortfolioMSDirectory", true, u"MetaStock folder",
     u"Select a folder where you want to store all MetaStock files!"},
    {u"DownloadQuotes", u"m_strPortfolioAsciiDirectory", false, u"Ascii folder", u"Select a root folder for all Ascii files!"}};

QString str(const char16_t *text) { return QString::fromUtf16(text); }

} // namespace

CDlgDataFolders::CDlgDataFolders(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Data Folders"));
    m_subFolders = new QRadioButton(QStringLiteral("Store securities in sub folders, specified in the Symbol List->Edit "
                                                   "dialog, using following root directory"), this);
    m_oneFolder = new QRadioButton(QStringLiteral("Store securities of all symbol lists in one directory"), this);
    m_same = new QCheckBox(QStringLiteral("Use same data folder settings for each portfolio"), this);
    auto *layout = new QVBoxLayout(this);
    QGridLayout *grids[2] = {new QGridLayout, new QGridLayout};
    for (int n = 0; n < 4; ++n) {
        const Folder &folder = Folders[n];
        // The default is used when the profile has no entry; metaStock selects which of the two
        // default folders that is.
        m_fields[n] = new QLineEdit(TickhaulProfile::GetProfileString(
                                        str(folder.section), str(folder.value),
                                        folder.metaStock ? TextHelpers::DefaultMetaStockFolder() : TextHelpers::DefaultAsciiFolder()),
                                    this);
        m_browse[n] = new QPushButton(QStringLiteral("..."), this);
        m_browse[n]->setAutoDefault(false);
        // n / 2 picks the grid of the mode and n % 2 the row in it: n = 3 gives the second grid,
        // row 1.
        QGridLayout *grid = grids[n / 2];
        grid->addWidget(new QLabel(str(folder.label), this), n % 2, 0);
        grid->addWidget(m_fields[n], n % 2, 1);
        grid->addWidget(m_browse[n], n % 2, 2);
        // n is captured by value because the loop variable is gone by the time the button is
        // clicked.
        connect(m_browse[n], &QPushButton::clicked, this, [this, n] {
            const QString chosen = UiPrompts::BrowseForFolder(str(Folders[n].title), this, m_fields[n]->text());
            if (!chosen.isEmpty())
                m_fields[n]->setText(chosen);
        });
    }
    layout->addWidget(m_subFolders);
    layout->addLayout(grids[0]);
    layout->addWidget(m_oneFolder);
    layout->addWidget(new QLabel(QStringLiteral("(Securities will be stored in alphabetical sub directories (A-Z))"), this));
    layout->addLayout(grids[1]);
    layout->addWidget(m_same);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const bool oneFolder =
        TickhaulProfile::GetProfileInt(QStringLiteral("DownloadOptions"), QStringLiteral("m_bStoreInOneDir"), 0) != 0;
    (oneFolder ? m_oneFolder : m_subFolders)->setChecked(true);
    m_same->setChecked(
        TickhaulProfile::GetProfileInt(QStringLiteral("DataFolders"), QStringLiteral("m_bSameForEachPortfolio"), 1) != 0);
    // Both radio buttons have the same parent and exclude each other, so each change of mode
    // toggles m_subFolders and one connection is enough. The initial choice was set before
    // connecting, hence the direct call that follows.
    connect(m_subFolders, &QRadioButton::toggled, this, &CDlgDataFolders::updateEnabling);
    updateEnabling();
}

void CDlgDataFolders::updateEnabling()
{
    const bool roots = m_subFolders->isChecked();
    for (int n = 0; n < 4; ++n) {
        // With roots true, fields 0 and 1 are enabled; with roots false, n = 2 gives false ==
        // false, so fields 2 and 3 are.
        m_fields[n]->setEnabled((n < 2) == roots);
        m_browse[n]->setEnabled((n < 2) == roots);
    }
}

// Saves all four paths, including the two disabled ones, so the folders of the other mode are
// still there after switching back.
void CDlgDataFolders::accept()
{
    TickhaulProfile::WriteProfileString(str(Folders[0].section), str(Folders[0].value), m_fields[0]->text());
    TickhaulProfile::WriteProfileString(str(Folders[1].section), str(Folders[1].value), m_fields[1]->text());
    TickhaulProfile::WriteProfileInt(QStringLiteral("DataFolders"), QStringLiteral("m_bSameForEachPortfolio"),
                                     m_same->isChecked() ? 1 : 0);
    TickhaulProfile::WriteProfileInt(QStringLiteral("DownloadOptions"), QStringLiteral("m_bStoreInOneDir"),
                                     m_oneFolder->isChecked() ? 1 : 0);
    TickhaulProfile::WriteProfileString(str(Folders[2].section), str(Folders[2].value), m_fields[2]->text());
    TickhaulProfile::WriteProfileString(str(Folders[3].section), str(Folders[3].value), m_fields[3]->text());
    QDialog::accept();
}
