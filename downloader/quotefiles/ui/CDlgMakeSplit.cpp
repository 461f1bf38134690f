/*
 * Applies a split ratio to one security, in a text quote file, in one or more MetaStock folders,
 * or in both. The public strings hold the data and the edits are their view: showValues copies one
 * way when the dialog is shown, takeValues the other way at the start of each button's work.
 * m_strDirectory may hold several folders joined by "|"; OnSearch collects them through a search
 * window, onSearchWindowClosed writes them into the field and OnPerformSplit takes them apart
 * again. The browse buttons and the search remember their folders in the profile.
 */
#include "downloader/quotefiles/ui/CDlgMakeSplit.h"

#include "downloader/base/CStringArrayEx.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/CMetaStockSearch.h"
#include "downloader/quotefiles/MetaStockTools.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/CDlgSearchSecurities.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The search root has a section and key of its own, so a search does not change the folder
// remembered for the MetaStock directory.
const QString SectionDialog = QStringLiteral("DlgMakeSplit");
const QString ValueDirectory = QStringLiteral("m_strDirectory");
const QString ValueAsciiDirectory = QStringLiteral("m_strAsciiDirectory");
const QString SectionSplit = QStringLiteral("Split");
const QString ValueSearchRoot = QStringLiteral("strDirectory");

QString defaultFolder()
{
    return QDir::homePath();
}

QString defaultAsciiFolder()
{
    return QDir::homePath() + QStringLiteral("/Ascii");
}

} // namespace

CDlgMakeSplit::CDlgMakeSplit(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Split"));
    m_folder = new QLineEdit(this);
    m_ascii = new QLineEdit(this);
    m_symbol = new QLineEdit(this);
    m_name = new QLineEdit(this);
    m_ratioA = new QLineEdit(this);
    m_ratioB = new QLineEdit(this);
    m_start = new QLineEdit(this);
    m_end = new QLineEdit(this);
    auto *browseFolder = new QPushButton(QStringLiteral("&Browse"), this);
    auto *browseAscii = new QPushButton(QStringLiteral("B&rowse"), this);
    m_searchButton = new QPushButton(QStringLiteral("S&earch"), this);
    m_splitButton = new QPushButton(QStringLiteral("Perform &Split"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    connect(browseFolder, &QPushButton::clicked, this, &CDlgMakeSplit::OnBrowseMetaStock);
    connect(browseAscii, &QPushButton::clicked, this, &CDlgMakeSplit::OnBrowseAscii);
    connect(m_searchButton, &QPushButton::clicked, this, &CDlgMakeSplit::OnSearch);
    connect(m_splitButton, &QPushButton::clicked, this, &CDlgMakeSplit::OnPerformSplit);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Metastock directory"), this), 0, 0);
    grid->addWidget(m_folder, 0, 1, 1, 3);
    grid->addWidget(browseFolder, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("ASCII directory"), this), 1, 0);
    grid->addWidget(m_ascii, 1, 1, 1, 3);
    grid->addWidget(browseAscii, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Symbol"), this), 2, 0);
    grid->addWidget(m_symbol, 2, 1);
    grid->addWidget(m_searchButton, 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("Name"), this), 3, 0);
    grid->addWidget(m_name, 3, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Ratio"), this), 4, 0);
    grid->addWidget(m_ratioA, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("for"), this), 4, 2);
    grid->addWidget(m_ratioB, 4, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start date"), this), 5, 0);
    grid->addWidget(m_start, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("End date"), this), 5, 2);
    grid->addWidget(m_end, 5, 3);
    grid->addWidget(new QLabel(QStringLiteral("Dateformat: YYYYMMDD (e.g. 20040130)"), this), 6, 1, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_splitButton);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

// m_search is null until the first search and stays set afterwards, so this also runs for a search
// that ended long ago.
CDlgMakeSplit::~CDlgMakeSplit()
{
    if (m_search) {
        m_search->Close();
        m_search->CloseWindow();
    }
}

// The profile fills in only what is still empty, so folders set by the caller or by
// PresetFromTreeItem win. showValues then overwrites the edits, which is why values set on the
// members before showing appear in the dialog.
void CDlgMakeSplit::showEvent(QShowEvent *event)
{
    if (m_strDirectory.isEmpty())
        m_strDirectory = TickhaulProfile::GetProfileString(SectionDialog, ValueDirectory, defaultFolder());
    if (m_strAsciiDirectory.isEmpty())
        m_strAsciiDirectory = TickhaulProfile::GetProfileString(SectionDialog, ValueAsciiDirectory, defaultAsciiFolder());
    showValues();
    QDialog::showEvent(event);
}

void CDlgMakeSplit::showValues()
{
    m_folder->setText(m_strDirectory);
    m_ascii->setText(m_strAsciiDirectory);
    m_symbol->setText(m_strSymbol);
    m_name->setText(m_strName);
    m_ratioA->setText(m_strRatioA);
    m_ratioB->setText(m_strRatioB);
    m_start->setText(m_strStartDate);
    m_end->setText(m_strEndDate);
}

// Typing changes the edits alone, so a handler must call this before it reads a member. The texts
// are copied as they are, without trimming or checks.
void CDlgMakeSplit::takeValues()
{
    m_strDirectory = m_folder->text();
    m_strAsciiDirectory = m_ascii->text();
    m_strSymbol = m_symbol->text();
    m_strName = m_name->text();
    m_strRatioA = m_ratioA->text();
    m_strRatioB = m_ratioB->text();
    m_strStartDate = m_start->text();
    m_strEndDate = m_end->text();
}

// Splits a label at its first "(": "Alpha (ABC)" has it at 6 and the ")" at 10, so the name is
// "Alpha" and the symbol the 10 - 6 - 1 = 3 characters "ABC". Without a ")" the symbol runs to the
// end of the label; without a "(" the whole label is the name and m_strSymbol keeps its value. It
// sets members only, so call it before the dialog is shown.
void CDlgMakeSplit::PresetFromTreeItem(const QString &label, const QString &folder)
{
    m_strDirectory = folder;
    const qsizetype open = label.indexOf(u'(');
    if (open < 0) {
        m_strName = label.trimmed();
        return;
    }
    m_strName = label.left(open).trimmed();
    const qsizetype close = label.indexOf(u')', open + 1);
    m_strSymbol = label.mid(open + 1, close < 0 ? -1 : close - open - 1);
}

void CDlgMakeSplit::OnBrowseMetaStock()
{
    // Needed first so that the prompt names the symbol typed just now.
    takeValues();
    // Browsing starts at the folder last chosen with this button, not at the field's text, which
    // may hold several folders joined by "|".
    const QString start = TickhaulProfile::GetProfileString(SectionDialog, ValueDirectory, defaultFolder());
    const QString chosen = UiPrompts::BrowseForFolder(
        QStringLiteral("Select a directory where the symbol ") + m_strSymbol + QStringLiteral(" is stored."), this, start);
    if (chosen.isEmpty())
        return;
    m_strDirectory = chosen;
    m_folder->setText(chosen);
    TickhaulProfile::WriteProfileString(SectionDialog, ValueDirectory, chosen);
}

// Works like OnBrowseMetaStock, with its own profile key. Cancelling leaves the member, the field
// and the profile as they were.
void CDlgMakeSplit::OnBrowseAscii()
{
    takeValues();
    const QString start = TickhaulProfile::GetProfileString(SectionDialog, ValueAsciiDirectory, defaultAsciiFolder());
    const QString chosen = UiPrompts::BrowseForFolder(
        QStringLiteral("Select a directory where the symbol ") + m_strSymbol + QStringLiteral(" is stored."), this, start);
    if (chosen.isEmpty())
        return;
    m_strAsciiDirectory = chosen;
    m_ascii->setText(chosen);
    TickhaulProfile::WriteProfileString(SectionDialog, ValueAsciiDirectory, chosen);
}

// Runs the whole search inside this call, handling messages between the steps. It may return while
// the search window is still open; the folders reach the dialog when that window is closed.
void CDlgMakeSplit::OnSearch()
{
    takeValues();
    if (m_strSymbol.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Please enter a symbol!"));
        m_symbol->setFocus();
        return;
    }
    // A set pointer means that a search window is still open. Going on would replace the m_search
    // object that belongs to it.
    if (m_searchWindow)
        return;
    const QString root = UiPrompts::BrowseForFolder(
        QStringLiteral("Enter a root directory where the program should start searching the security"), this,
        TickhaulProfile::GetProfileString(SectionSplit, ValueSearchRoot, defaultFolder()));
    if (root.isEmpty())
        return;

    m_search = std::make_unique<CMetaStockSearch>();
    m_search->m_strTitle = QStringLiteral("Searching Securities...");
    m_search->m_bShowWindow = true;
    m_search->m_bIncludeSubfolders = true;
    m_searchWindow = new CDlgSearchSecurities(this);
    // Window-modal: the split dialog takes no input while the search window is up.
    m_searchWindow->setWindowModality(Qt::WindowModal);
    connect(m_searchWindow, &CDlgSearchSecurities::searchWindowClosed, this, &CDlgMakeSplit::onSearchWindowClosed);
    // The search reads the folders while messages run: this dialog stays until it has ended.
    BusyScope work(this);
    m_searchWindow->show();
    BusyScope::pumpMessages();

    CDlgSearchSecurities *window = m_searchWindow;
    if (m_search->SearchFirst(m_strSymbol, root, window) < 0) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("No securities found!"));
    } else {
        // Each step looks for one more match, and a negative result ends the search. Handling
        // messages after each match lets the window react, so that a cancel is seen before the
        // next step.
        while (!window->IsCancelled() && m_search->SearchNext() >= 0)
            BusyScope::pumpMessages();
    }
    window->SearchEnded();
    m_search->Close();
    // The root is remembered even when nothing was found; leaving the folder prompt empty returns
    // earlier and keeps the old one.
    TickhaulProfile::WriteProfileString(SectionSplit, ValueSearchRoot, root);
}

// Ends the search and takes over its result: two folders /a and /b become "/a|/b", the form that
// OnPerformSplit splits again.
void CDlgMakeSplit::onSearchWindowClosed()
{
    if (m_search) {
        m_search->Close();
        m_search->CloseWindow();
    }
    if (!m_searchWindow)
        return;
    m_strDirectory = m_searchWindow->Result().join(u'|');
    m_folder->setText(m_strDirectory);
    // The slot is called by the window's own signal, so deleting it right here would destroy it
    // under its running code. Clearing the pointer lets OnSearch start again.
    m_searchWindow->deleteLater();
    m_searchWindow = nullptr;
}

// Checks the input in a fixed order, and the first problem ends the call with a message and the
// focus on the field to correct. No data is changed before all checks have passed.
void CDlgMakeSplit::OnPerformSplit()
{
    takeValues();
    auto refuse = [this](const QString &text, QWidget *focus, QMessageBox::Icon icon) {
        UiPrompts::Message(this, icon, text);
        if (focus)
            focus->setFocus();
    };
    // One of the two targets is enough; an empty one is left out further down.
    if (m_strDirectory.isEmpty() && m_strAsciiDirectory.isEmpty())
        return refuse(QStringLiteral("Enter a directory!"), m_folder, QMessageBox::Warning);
    if (m_strSymbol.isEmpty())
        return refuse(QStringLiteral("Enter a symbol!"), m_symbol, QMessageBox::Warning);
    if (m_strRatioA.isEmpty() || m_strRatioB.isEmpty())
        return refuse(QStringLiteral("Enter a ratio!"), m_strRatioA.isEmpty() ? m_ratioA : m_ratioB,
                      QMessageBox::Warning);
    // The dates go together: both given or both empty. The two tests catch a single date from
    // either side.
    if (m_strEndDate.isEmpty() && !m_strStartDate.isEmpty())
        return refuse(QStringLiteral("Enter a end date!"), m_end, QMessageBox::Information);
    if (m_strStartDate.isEmpty() && !m_strEndDate.isEmpty())
        return refuse(QStringLiteral("Enter a start date!"), m_start, QMessageBox::Information);

    // The order matters: IsValidSplitRatio sees a and b only after both texts have been read as
    // numbers. "2" for "1" gives a = 2 and b = 1.
    double a = 0, b = 0;
    if (!TextHelpers::TextToDoubleChecked(m_strRatioA, a) || !TextHelpers::TextToDoubleChecked(m_strRatioB, b)
        || !MetaStockTools::IsValidSplitRatio(a, b))
        return refuse(QStringLiteral("Enter a ratio of two numbers above 0!"), m_ratioA, QMessageBox::Warning);

    CStringArrayEx folders;
    TextHelpers::SplitText(m_strDirectory, folders, QStringLiteral("|"));
    // Every folder counts: a failure in any of them makes the final message a failure. The text
    // file is split once, whatever the number of folders.
    bool allDone = true;
    // A failure here has no message of its own; it shows in the final one.
    if (!m_strAsciiDirectory.isEmpty()
        && !MetaStockTools::SplitTextFile(m_strSymbol, m_strName, m_strAsciiDirectory, QString(), a, b,
                                          m_strStartDate, m_strEndDate))
        allDone = false;
    // A failed folder reports its own error and the loop goes on, so one bad folder does not keep
    // the others from being split. Blank parts, such as the middle one of "/a| |/b", are passed
    // over without counting as a failure.
    for (int i = 0; i < folders.GetSize(); ++i) {
        if (folders.GetAt(i).trimmed().isEmpty())
            continue;
        QString error;
        if (!MetaStockTools::SplitSecurity(m_strSymbol, m_strName, folders.GetAt(i), a, b, m_strStartDate,
                                           m_strEndDate, &error)) {
            allDone = false;
            UiPrompts::Message(this, QMessageBox::Warning, error);
        }
    }
    if (allDone)
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Split was performed successfully!"));
    else
        UiPrompts::Message(this, QMessageBox::Warning, QStringLiteral("Split was not performed successfully!"));
}
