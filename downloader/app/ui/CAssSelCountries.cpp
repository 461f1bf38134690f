/*
 * Turns ticked countries into one portfolio file. The constructor makes one box per entry of
 * SetupWizardFiles::Countries, in table order, so a box's position in m_countries doubles as the
 * country index used from there on. validatePage collects those indices, has InstallStandardLists
 * see to it that the countries have list files on disk, then writes the portfolio and emits
 * portfolioCreated. The install step must come before the write, and a failure at either step
 * keeps the user on the page with no signal sent.
 */
#include "downloader/app/ui/CAssSelCountries.h"

#include "downloader/app/SetupWizardFiles.h"
#include "downloader/app/SymbolListUpdate.h"
#include "downloader/app/ui/CAssDL.h"
#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CAssSelCountries::CAssSelCountries(QWidget *parent) : QWizardPage(parent)
{
    setTitle(QStringLiteral("Select Countries"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    for (int i = 0; i < SetupWizardFiles::CountryCount; ++i) {
        auto *box = new QCheckBox(QString::fromUtf16(SetupWizardFiles::Countries[i].label), this);
        m_countries.append(box);
        // Fills nine rows downward before starting a new column: index 8 lands in row 8, column 0,
        // and index 10 in row 1, column 1.
        grid->addWidget(box, i % 9, i / 9);
    }
    layout->addLayout(grid);
    m_selectAll = new QCheckBox(QStringLiteral("Select all countries"), this);
    layout->addWidget(m_selectAll);
    auto *row = new QHBoxLayout;
    m_name = new QLineEdit(TextHelpers::GetProgramDirectory() + QStringLiteral("/default"), this);
    auto *browse = new QPushButton(QStringLiteral("B&rowse..."), this);
    row->addWidget(new QLabel(QStringLiteral("Portfolio file:"), this));
    row->addWidget(m_name, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addStretch();
    connect(m_selectAll, &QCheckBox::clicked, this, &CAssSelCountries::OnSelectAll);
    connect(browse, &QPushButton::clicked, this, &CAssSelCountries::OnBrowse);
}

// Overwrites single choices both ways: unticking also clears the countries ticked by hand. Nothing
// runs the other way, so changing one country leaves this box as it is.
void CAssSelCountries::OnSelectAll()
{
    for (QCheckBox *box : std::as_const(m_countries))
        box->setChecked(m_selectAll->isChecked());
}

void CAssSelCountries::OnBrowse()
{
    const QString path = UiPrompts::FileName(this, QStringLiteral("Enter a portfolio filename!"), m_name->text(),
                                             QStringLiteral("Portfolio files (*.pfl);;All files (*.*)"), true);
    if (!path.isEmpty())
        m_name->setText(path);
}

bool CAssSelCountries::validatePage()
{
    QList<int> ticked;
    for (int i = 0; i < m_countries.size(); ++i) {
        if (m_countries.at(i)->isChecked())
            ticked.append(i);
    }
    if (ticked.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Please select a least one country!"));
        return false;
    }
    if (m_name->text().isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Critical, QStringLiteral("Please enter a portfolio file name!"));
        m_name->setFocus();
        return false;
    }
    // InstallStandardLists shows its own messages, so a refusal needs none here. The portfolio
    // file has not been written at this point.
    if (!InstallStandardLists(ticked))
        return false;
    const QString path = SetupWizardFiles::PortfolioFileName(m_name->text());
    if (!SetupWizardFiles::WriteCountryPortfolio(path, ticked, TextHelpers::GetProgramDirectory())) {
        UiPrompts::Message(this, QMessageBox::Critical,
                           QStringLiteral("Failed to open the file ") + path + QStringLiteral("!\nPlease select another file name."));
        return false;
    }
    Q_EMIT portfolioCreated(path);
    return true;
}

// Works in three passes: find the countries with bare folders, download their lists, then look at
// the folders again. That second look, not the download result, decides which countries lack
// lists; failed decides whether the user is asked.
bool CAssSelCountries::InstallStandardLists(const QList<int> &countries)
{
    const QString root = TextHelpers::GetProgramDirectory() + QStringLiteral("/Symbol Lists");
    // Reads the folder afresh at each call, so one lambda serves both before and after the
    // download. A folder that does not exist gives an empty list, just like one without .tkh
    // files.
    const auto listsOf = [&root](int country) {
        return QDir(root + u'/' + QString::fromUtf16(SetupWizardFiles::Countries[country].folder))
            .entryList({QStringLiteral("*.tkh")}, QDir::Files);
    };
    // The standard lists of a country whose folder holds none come from the server for symbol lists.
    QList<SymbolListUpdate::StandardList> wanted;
    for (const int country : countries) {
        if (!listsOf(country).isEmpty())
            continue;
        for (const SymbolListUpdate::StandardList &list : SymbolListUpdate::StandardLists()) {
            if (list.country == QString::fromUtf16(SetupWizardFiles::Countries[country].folder))
                wanted.append(list);
        }
    }
    QStringList failed;
    QString reason;
    const QString server = ServiceHosts::MakerServer();
    // Nothing is contacted without a server: each wanted list counts as failed, and the reason
    // points the user to the option to fill in.
    if (!wanted.isEmpty() && server.isEmpty()) {
        reason = QStringLiteral("no server for symbol lists is set. Enter it in ") + QString::fromUtf16(ServiceHosts::OptionsPage)
                 + QStringLiteral(" (\"Server for symbol lists, updates and splits\")");
        for (const SymbolListUpdate::StandardList &list : std::as_const(wanted))
            failed.append(list.name);
    } else if (!wanted.isEmpty()) {
        SymbolListUpdate update;
        update.m_strServer = server;
        update.m_strRootDir = root;
        const auto fetch = [&](const std::atomic_bool &cancel) {
            for (const SymbolListUpdate::StandardList &list : std::as_const(wanted)) {
                // Once cancel is set, the remaining lists are marked as failed without asking the
                // server, so the loop ends quickly. Unchanged counts as success beside Created.
                const SymbolListUpdate::Outcome outcome =
                    cancel ? SymbolListUpdate::Outcome::ConnectFailed : update.UpdateList(list);
                if (outcome != SymbolListUpdate::Outcome::Created && outcome != SymbolListUpdate::Outcome::Unchanged)
                    failed.append(list.name);
            }
        };
        const bool finished = WorkerProgress::Run(this, QStringLiteral("Downloading the standard symbol lists..."), fetch);
        // Cancelled: no portfolio is made of what arrived so far.
        if (!finished)
            return false;
        reason = QStringLiteral("the server ") + server + QStringLiteral(" did not send them");
    }
    // Example: if one of a country's two wanted lists fails, its folder is no longer bare, so the
    // country stays out of empty and the user gets the question below. If both fail, the country
    // is named in empty and the page refuses.
    QStringList empty;
    for (const int country : countries) {
        if (listsOf(country).isEmpty())
            empty.append(QString::fromUtf16(SetupWizardFiles::Countries[country].group));
    }
    // Some lists of a country came and some did not: the user decides, knowing which are missing.
    if (empty.isEmpty())
        return failed.isEmpty()
               || UiPrompts::Message(this, QMessageBox::Question,
                                     QStringLiteral("Not every standard symbol list could be installed: ") + reason
                                         + QStringLiteral(".\n\nMissing lists: ") + failed.join(QStringLiteral(", "))
                                         + QStringLiteral("\n\nDo you want to create the portfolio with the lists that "
                                                          "were installed?"),
                                     QMessageBox::Yes | QMessageBox::No)
                      == QMessageBox::Yes;
    // Still empty when nothing was wanted, that is, when no standard list matches the countries
    // whose folders are bare.
    if (reason.isEmpty())
        reason = QStringLiteral("there are no standard symbol lists for them");
    // One bare country is enough to refuse the whole portfolio, even if the others have their
    // lists.
    QString text = QStringLiteral("No symbol list could be installed for ") + empty.join(QStringLiteral(", ")) + QStringLiteral(": ")
                   + reason + QStringLiteral(".\n\nNo portfolio was created. Untick these countries, or try again.");
    if (!failed.isEmpty())
        text += QStringLiteral("\n\nMissing lists: ") + failed.join(QStringLiteral(", "));
    UiPrompts::Message(this, QMessageBox::Critical, text);
    return false;
}

int CAssSelCountries::nextId() const
{
    return CAssDL::Finished;
}
