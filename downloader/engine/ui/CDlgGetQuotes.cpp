/*
 * Builds the dialog that gathers the settings of a quote download and starts the run. The
 * constructor lays out the controls, restores the remembered choices, then calls the change
 * handlers once so that enabled states, market places and periods match what was restored. From
 * then on the two radio pairs and the server box drive those handlers. A download takes a snapshot
 * of the fields, has GetQuotes::PrepareRun check it and fill the run owned by a CDlgDownloading
 * window, and opens that window only when the request is ready. Beside this, a separate thread
 * asks for the latest quote dates and posts them back to the GUI thread; it shares only a cancel
 * flag with the dialog, so either may end first.
 */
#include "downloader/engine/ui/CDlgGetQuotes.h"

#include "downloader/base/CRegistryKey.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CWebSession.h"
#include "downloader/engine/LatestQuoteDateProbe.h"
#include "downloader/engine/LookUpPages.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/ui/CDlgDownloading.h"
#include "downloader/engine/ui/CSmallDownloadDialogs.h"
#include "downloader/engine/ui/DownloadPeriods.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/CTypedDateEdit.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/Clock.h"
#include "platform/secrets/SecretStore.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QMenu>
#include <QRadioButton>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <mutex>

namespace {

// Profile section that holds this dialog's remembered choices; the default start date and the
// browse folder live in sections of their own.
const QString Quotes = QStringLiteral("DownloadQuotes");
// The order matters: the remembered m_iMarketPlace is a position in this list, so inserting or
// sorting entries would make a stored number select another market. The 22 entries have positions
// 0 to 21.
const QStringList LatestMarkets = {
    QStringLiteral("Yahoo Argentina"), QStringLiteral("Yahoo Australia"), QStringLiteral("Yahoo Austria"),
    QStringLiteral("Yahoo Brazil"), QStringLiteral("Yahoo Canada"), QStringLiteral("Yahoo China"),
    QStringLiteral("Yahoo Denmark"), QStringLiteral("Yahoo France"), QStringLiteral("Yahoo Germany"),
    QStringLiteral("Yahoo Hong Kong"), QStringLiteral("Yahoo India"), QStringLiteral("Yahoo Italy"),
    QStringLiteral("Yahoo Korea"), QStringLiteral("Yahoo Mexico"), QStringLiteral("Yahoo Norway"),
    QStringLiteral("Yahoo Singapore"), QStringLiteral("Yahoo Spain"), QStringLiteral("Yahoo Sweden"),
    QStringLiteral("Yahoo Switzerland"), QStringLiteral("Yahoo Taiwan"), QStringLiteral("Yahoo United Kingdom"),
    QStringLiteral("Yahoo USA")};
// OnModeSwitch preselects position 3, Yahoo USA, by number, so a change of order here has to be
// matched there.
const QStringList HistoricalMarkets = {QStringLiteral("Yahoo Canada"), QStringLiteral("Yahoo Germany"),
                                       QStringLiteral("Yahoo United Kingdom"), QStringLiteral("Yahoo USA")};
QString text(const char *key, const QString &defaultValue = {})
{
    return TickhaulProfile::GetProfileString(Quotes, QString::fromLatin1(key), defaultValue);
}

int number(const char *key, int defaultValue)
{
    return TickhaulProfile::GetProfileInt(Quotes, QString::fromLatin1(key), defaultValue);
}

// A button whose click runs its own command and whose arrow drops its menu.
void makeDropMenuButton(QToolButton *button, const QString &text, QMenu *menu)
{
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // QToolButton does not take ownership of a menu, so callers create the menu with the button as
    // its parent to have it deleted along with it.
    button->setMenu(menu);
}

} // namespace

// The order of the later steps counts: choices are restored before the signals are connected, so
// restoring triggers no handler, and the handlers are then called explicitly. The probe comes last
// because its results go into labels that must already exist.
CDlgGetQuotes::CDlgGetQuotes(IDownloadReport &report, ISymbolListFiles &symbolLists, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
    , m_symbolLists(symbolLists)
    , m_useLists(new QRadioButton(QStringLiteral("&Use a portfolio or symbol list files"), this))
    , m_useSymbol(new QRadioButton(QStringLiteral("U&se a single download symbol"), this))
    , m_latest(new QRadioButton(QStringLiteral("Download latest data"), this))
    , m_historical(new QRadioButton(QStringLiteral("Download &historical data"), this))
    , m_lists(new QComboBox(this))
    , m_market(new QComboBox(this))
    , m_server(new QComboBox(this))
    , m_periodicity(new QComboBox(this))
    , m_newOnly(new QCheckBox(QStringLiteral("Download new securities only"), this))
    , m_adjust(new QCheckBox(QStringLiteral("&Adjust quotes for dividends and splits"), this))
    , m_symbol(new QLineEdit(this))
    , m_directory(new QLineEdit(this))
    , m_asciiDirectory(new QLineEdit(this))
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_start(new CTypedDateEdit(this))
    , m_end(new CTypedDateEdit(Clock::now().date(), this))
    , m_periodicityLabel(new QLabel(QStringLiteral("Periodicity"), this))
    , m_download(new QPushButton(this))
    , m_browse(new QToolButton(this))
    , m_lookUp(new QToolButton(this))
    , m_options(new QPushButton(QStringLiteral("&Options"), this))
{
    setWindowTitle(QStringLiteral("Get Quotes"));
    m_lists->setEditable(true);
    // Enter runs the download; it never adds the typed text to the list.
    m_lists->setInsertPolicy(QComboBox::NoInsert);
    m_password->setEchoMode(QLineEdit::Password);
    // Source and mode are two choices of their own: choosing one must not clear the other.
    for (const auto &[first, second] : {std::pair{m_useLists, m_useSymbol}, std::pair{m_latest, m_historical}}) {
        auto *group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
    }
    m_lists->setMinimumWidth(360);
    // Yahoo stands first and is therefore the selection that remains when the remembered server
    // name matches no entry.
    m_server->addItems({QuoteSources::Yahoo, QuoteSources::Forex, QuoteSources::Msn, QuoteSources::Intraday});
    const char *probeNames[] = {"USA:", "Germany:", "Hong Kong:"};
    auto *probes = new QHBoxLayout;
    for (int p = 0; p < 3; ++p) {
        m_probe[p] = new QLabel(QStringLiteral("N/A"), this);
        probes->addWidget(new QLabel(QString::fromLatin1(probeNames[p]), this));
        probes->addWidget(m_probe[p]);
    }

    auto *form = new QFormLayout;
    form->addRow(m_useLists);
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(m_lists, 1);
    // The browse button's drop-down: browse, or take the lists of an earlier download.
    auto *browseMenu = new QMenu(m_browse);
    browseMenu->addAction(QStringLiteral("&Browse"), this, &CDlgGetQuotes::OnBrowseLists);
    m_lastUsedAction = browseMenu->addAction(QStringLiteral("&Display Last Used Symbol Lists"), this,
                                             &CDlgGetQuotes::OnLastUsedLists);
    makeDropMenuButton(m_browse, QStringLiteral("&Browse..."), browseMenu);
    connect(m_browse, &QToolButton::clicked, this, &CDlgGetQuotes::OnBrowseLists);
    listRow->addWidget(m_browse);
    m_edit = new QPushButton(QStringLiteral("&Edit symbol list"), this);
    // Push buttons in a dialog are auto-default and would become the default button on receiving
    // focus. Switching that off here and on the other side buttons leaves Enter to the download
    // button.
    m_edit->setAutoDefault(false);
    listRow->addWidget(m_edit);
    connect(m_edit, &QPushButton::clicked, this, [this] {
        // The field may hold several lists separated by semicolons, and just the first is edited:
        // "a.tkh; b.tkh" passes "a.tkh".
        if (m_services.editList)
            m_services.editList(m_lists->currentText().section(u';', 0, 0).trimmed());
    });
    m_emptyLists = new QPushButton(QStringLiteral("Empt&y symbol list field"), this);
    m_emptyLists->setAutoDefault(false);
    listRow->addWidget(m_emptyLists);
    connect(m_emptyLists, &QPushButton::clicked, this, &CDlgGetQuotes::OnEmptyListField);
    form->addRow(listRow);
    form->addRow(m_newOnly);
    form->addRow(m_useSymbol);
    // The look-up button opens the Yahoo page of the chosen market; its menu offers each service's page.
    auto *lookUpMenu = new QMenu(m_lookUp);
    // This entry always opens the page for "us", whereas a click on the button itself goes through
    // OnLookUp and follows the chosen market.
    lookUpMenu->addAction(QStringLiteral("&Yahoo"), this, [this] { openAddress(LookUpPages::Yahoo(QStringLiteral("us"))); });
    lookUpMenu->addAction(u'&' + QuoteSources::IntradayWebName, this,
                          [this] { openAddress(LookUpPages::IntradaySymbolSearch()); });
    lookUpMenu->addAction(QStringLiteral("&MSN"), this, [this] { openAddress(LookUpPages::MsnSymbolFinder()); });
    makeDropMenuButton(m_lookUp, QStringLiteral("&Look up"), lookUpMenu);
    connect(m_lookUp, &QToolButton::clicked, this, &CDlgGetQuotes::OnLookUp);
    auto *symbolRow = new QHBoxLayout;
    symbolRow->addWidget(m_symbol, 1);
    symbolRow->addWidget(m_lookUp);
    form->addRow(QStringLiteral("Symbol"), symbolRow);
    auto *caseNote = new QLabel(QStringLiteral("Note: The download symbol is case sensitive!"), this);
    QFont noteFont = caseNote->font();
    noteFont.setItalic(true);
    caseNote->setFont(noteFont);
    form->addRow(QString(), caseNote);
    form->addRow(QStringLiteral("Market place"), m_market);
    // Each folder field with its picker, starting in the field's folder.
    auto folderRow = [this](QLineEdit *field, const QString &title) {
        // The lambda captures the field and title by value, since the click handler it connects
        // runs long after the constructor has returned.
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        auto *pick = new QPushButton(QStringLiteral("..."), this);
        pick->setAutoDefault(false);
        // Kept so that OnSourceChoice can switch the pickers on and off together with their folder
        // fields.
        m_folderPickers.append(pick);
        connect(pick, &QPushButton::clicked, this, [this, field, title] {
            const QString chosen = UiPrompts::BrowseForFolder(title, this, field->text());
            // An empty result means no folder was chosen, and the field then keeps its text.
            if (!chosen.isEmpty())
                field->setText(chosen);
        });
        row->addWidget(pick);
        return row;
    };
    form->addRow(QStringLiteral("Directory (MS)"),
                 folderRow(m_directory, QStringLiteral("Select a directory where to store the data in MetaStock format!")));
    form->addRow(QStringLiteral("Directory (Ascii)"),
                 folderRow(m_asciiDirectory, QStringLiteral("Select a directory where to store the data in ASCII format!")));
    form->addRow(m_latest);
    form->addRow(m_historical);
    form->addRow(QStringLiteral("Server"), m_server);
    form->addRow(m_periodicityLabel, m_periodicity);
    form->addRow(QStringLiteral("User"), m_user);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password, 1);
    auto *passwordHelp = new QPushButton(QStringLiteral("&?"), this);
    passwordHelp->setAutoDefault(false);
    connect(passwordHelp, &QPushButton::clicked, this, [this] {
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("You have to use your coded password if you want to download quotes from ")
                               + QuoteSources::Intraday
                               + QStringLiteral(". Take a look at the topic \"Getting started->Download (historical) "
                                                "quotes\" in the help file if you want to know how to find out the coded "
                                                "password!"));
    });
    passwordRow->addWidget(passwordHelp);
    form->addRow(QStringLiteral("Password"), passwordRow);
    form->addRow(m_adjust);
    form->addRow(QStringLiteral("Start Date"), m_start);
    form->addRow(QStringLiteral("End Date"), m_end);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(probes);
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    m_options->setAutoDefault(false);
    close->setAutoDefault(false);
    m_download->setDefault(true);
    connect(m_options, &QPushButton::clicked, this, [this] {
        if (m_services.showOptions)
            m_services.showOptions();
    });
    buttons->addWidget(m_options);
    buttons->addStretch();
    buttons->addWidget(m_download);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The remembered choices.
    QStringList used = GetQuotes::LoadUsedLists();
    // Sorting affects the drop-down only; the text shown in the field is restored separately from
    // the profile.
    used.sort(Qt::CaseInsensitive);
    m_lists->addItems(used);
    // The box is editable, so a remembered text appears even when it is not among the entries,
    // such as several paths joined by semicolons.
    m_lists->setCurrentText(text("m_strDownloadListFileName"));
    m_symbol->setText(text("m_strSecSymbol", QStringLiteral("MSFT")));
    m_directory->setText(text("m_strDirectory", TextHelpers::DefaultMetaStockFolder()));
    m_asciiDirectory->setText(text("m_strAsciiDirectory", TextHelpers::DefaultAsciiFolder()));
    m_server->setCurrentText(text("m_strServer", QuoteSources::Yahoo));
    m_user->setText(text("m_strUser"));
    // The password is read from the secret store, unlike the user name, which comes from the
    // profile; a missing entry gives an empty field.
    m_password->setText(SecretStore::Instance().Read(GetQuotes::IntradayPasswordKey).value_or(QString()));
    m_adjust->setChecked(number("m_bAdjustedClose", 1) == 1);
    m_start->setDate(QDate(number("m_strYear", 1990), number("m_strMonth", 1), number("m_strDay", 1)));
    // When this option is on, it overrides the start date restored just above with a day counted
    // back from today: the default "10" gives the date ten days ago. A text that is not a number
    // converts to 0 and so gives today.
    if (TickhaulProfile::GetProfileInt(QStringLiteral("DownloadOptions"), QStringLiteral("m_bUseDefaultStartDate"), 0) != 0)
        m_start->setDate(Clock::now().date().addDays(
            -TickhaulProfile::GetProfileString(QStringLiteral("DownloadOptions"), QStringLiteral("m_DaysAgo"),
                                               QStringLiteral("10")).toInt()));
    (number("m_iUse", 0) == 1 ? m_useSymbol : m_useLists)->setChecked(true);
    (number("m_bDlHQuotes", 1) != 0 ? m_historical : m_latest)->setChecked(true);

    // Connecting one button of each pair is enough: the groups are exclusive, so choosing the
    // other button also toggles this one.
    connect(m_useLists, &QRadioButton::toggled, this, &CDlgGetQuotes::OnSourceChoice);
    connect(m_historical, &QRadioButton::toggled, this, &CDlgGetQuotes::OnModeSwitch);
    connect(m_server, &QComboBox::currentIndexChanged, this, &CDlgGetQuotes::OnServerChanged);
    connect(m_download, &QPushButton::clicked, this, &CDlgGetQuotes::OnDownload);
    connect(close, &QPushButton::clicked, this, [this] {
        // Closing with this button stores the adjust choice and no other field; leaving the dialog
        // in another way does not pass through here.
        TickhaulProfile::WriteProfileInt(Quotes, QStringLiteral("m_bAdjustedClose"), m_adjust->isChecked() ? 1 : 0);
        reject();
    });
    // Starts with no services, which hides the edit, look-up and options buttons until a caller
    // supplies the matching functions.
    SetServices({});
    OnSourceChoice();
    OnModeSwitch();
    OnServerChanged();
    // Must follow OnServerChanged, which fills the box and selects the period stored for the
    // server; the position set here replaces that selection. The position is clamped because the
    // lists differ by server: with three entries, a stored 7 gives 2 and a stored -1 gives 0.
    m_periodicity->setCurrentIndex(std::max(0, std::min(number("m_iPeriodicity", 0), m_periodicity->count() - 1)));

    // How current the quote service is, asked on a thread of its own; failures leave "N/A".
    // Closing the window cancels the probe and never waits for it: the thread deletes itself.
    CWebSession::PrepareProxyPassword();
    QPointer<CDlgGetQuotes> self(this);
    auto cancel = m_probeCancel;
    // The thread holds its own copy of the shared cancel flag, so the flag stays valid after the
    // dialog is gone. The thread has no parent, so destroying the dialog does not destroy a
    // running thread.
    QThread *probe = QThread::create([self, cancel] {
        const QStringList dates = LatestQuoteDateProbe::ProbeLatestQuoteDates(cancel.get());
        // Posted to the application object, not to the dialog, because the dialog may be destroyed
        // meanwhile. The check of self then runs on the GUI thread, where the dialog is also
        // destroyed, so it cannot vanish between the check and the label updates.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, dates] {
            if (!self)
                return;
            // Limited by both counts: if two dates arrive, the first two labels are set and the
            // third keeps its "N/A".
            for (int p = 0; p < 3 && p < dates.size(); ++p)
                self->m_probe[p]->setText(dates.at(p));
        }, Qt::QueuedConnection);
    });
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    // Registered before the start, so that there is no moment at which a running probe is unknown
    // to the exit routine.
    keepUntilExit(probe, cancel);
    probe->start();
}

namespace {

// Probes still running when the program ends: cancelled and waited for as the application object
// goes, so that no probe thread outlives what it uses (a closed window never waits for one).
struct RunningProbes
{
    // Guards the list below; hold it for each access to the list, but not while waiting for a
    // thread.
    std::mutex mutex;
    // Each entry pairs a thread with its cancel flag. The QPointer turns null once the thread
    // object has deleted itself, which marks the entry as finished.
    QList<QPair<QPointer<QThread>, std::shared_ptr<std::atomic<bool>>>> probes;
};

// A function-local static, created on first use, so there is no dependence on the order in which
// globals are initialised.
RunningProbes &runningProbes()
{
    static RunningProbes running;
    return running;
}

// Runs as a post routine of the application object. It takes over the whole list, then sets each
// cancel flag before waiting for that thread; waiting first would last as long as the probe takes
// uncancelled.
void finishRunningProbes()
{
    QList<QPair<QPointer<QThread>, std::shared_ptr<std::atomic<bool>>>> probes;
    {
        // The lock covers the swap alone, so the waits below happen without holding the mutex.
        std::lock_guard lock(runningProbes().mutex);
        probes.swap(runningProbes().probes);
    }
    for (const auto &[thread, cancel] : probes) {
        *cancel = true;
        // Null when the probe had already finished and its thread object was deleted; there is
        // nothing left to wait for.
        if (thread)
            thread->wait();
    }
}

} // namespace

// Records a probe for the exit routine. The list shares ownership of the cancel flag, so the flag
// can still be set at exit after the dialog that created it has been closed.
void CDlgGetQuotes::keepUntilExit(QThread *probe, const std::shared_ptr<std::atomic<bool>> &cancel)
{
    // The initialiser of a local static runs once per process, so opening the dialog repeatedly
    // does not add the exit routine again.
    static const bool registered = [] {
        qAddPostRoutine(finishRunningProbes);
        return true;
    }();
    Q_UNUSED(registered);
    std::lock_guard lock(runningProbes().mutex);
    auto &probes = runningProbes().probes;
    // Drops entries of probes that have ended, so the list does not grow with each dialog opened
    // in a long session.
    probes.removeIf([](const auto &entry) { return entry.first.isNull(); });
    probes.append({QPointer<QThread>(probe), cancel});
}

// Setting the flag is all that happens here. The probe thread and the exit list hold references to
// the same flag, and the posted result finds a null pointer to the dialog and does nothing.
CDlgGetQuotes::~CDlgGetQuotes()
{
    *m_probeCancel = true;
}

// Positions out of range are clamped rather than refused: -1 reads the first label and 5 the
// third.
QString CDlgGetQuotes::ProbeText(int position) const
{
    return m_probe[std::clamp(position, 0, 2)]->text();
}

// Enables the controls of the chosen source and disables those of the other. The market place
// depends on the mode as well, so OnModeSwitch applies the same condition; keep the two in step.
void CDlgGetQuotes::OnSourceChoice()
{
    const bool lists = m_useLists->isChecked();
    for (QWidget *widget : std::initializer_list<QWidget *>{m_lists, m_browse, m_newOnly, m_edit, m_emptyLists})
        widget->setEnabled(lists);
    for (QWidget *widget : std::initializer_list<QWidget *>{m_symbol, m_directory, m_asciiDirectory, m_lookUp})
        widget->setEnabled(!lists);
    for (QPushButton *pick : std::as_const(m_folderPickers))
        pick->setEnabled(!lists);
    m_market->setEnabled(!lists && !m_historical->isChecked());
}

// Adapts the dialog to latest or historical data. The market box is refilled because the two modes
// offer different lists, so a market picked before the switch is lost and the mode's default or
// remembered one is selected.
void CDlgGetQuotes::OnModeSwitch()
{
    const bool historical = m_historical->isChecked();
    for (QWidget *widget : std::initializer_list<QWidget *>{m_start, m_end, m_periodicity, m_server, m_adjust})
        widget->setEnabled(historical);
    m_market->setEnabled(m_useSymbol->isChecked() && !historical);
    m_market->clear();
    if (historical) {
        m_download->setText(QStringLiteral("Download &historical data"));
        m_market->addItems(HistoricalMarkets);
        m_market->setCurrentIndex(3);
    } else {
        m_download->setText(QStringLiteral("Download &latest data"));
        m_market->addItems(LatestMarkets);
        // Position 22 names no entry: no market place is chosen.
        const int position = number("m_iMarketPlace", 22);
        // Positions 0 to 21 select an entry; 22 or more becomes -1, which leaves the box empty and
        // its text blank.
        m_market->setCurrentIndex(position < LatestMarkets.size() ? position : -1);
    }
    // User and password need both historical mode and the intraday server. OnServerChanged repeats
    // the rule because either control can change without the other.
    const bool intraday = m_server->currentText() == QuoteSources::Intraday;
    m_user->setEnabled(historical && intraday);
    m_password->setEnabled(historical && intraday);
}

// Refills the periods for the chosen server, so the earlier period choice is dropped. It also runs
// when OnBrowseLists selects the server named by a portfolio.
void CDlgGetQuotes::OnServerChanged()
{
    const QString server = m_server->currentText();
    const bool intraday = server == QuoteSources::Intraday;
    m_user->setEnabled(intraday && m_historical->isChecked());
    m_password->setEnabled(intraday && m_historical->isChecked());
    m_periodicityLabel->setText(intraday ? QStringLiteral("Periodicity/Interval") : QStringLiteral("Periodicity"));
    m_periodicity->clear();
    m_periodicity->addItems(intraday ? IntradayPeriods : DailyPeriods);
    // The period is remembered per server, with the server's name as the key, and as text rather
    // than as a position.
    const QString stored = TickhaulProfile::GetProfileString(Quotes, server,
                                                             intraday ? QStringLiteral("1 minute") : QStringLiteral("Daily"));
    // findText gives -1 for a text that this server does not offer; max turns that into the first
    // entry.
    m_periodicity->setCurrentIndex(std::max(0, m_periodicity->findText(stored)));
    m_adjust->setVisible(server == QuoteSources::Yahoo);
}

// Replaces the full set of services: a function left empty hides its button, even if an earlier
// call had supplied it. readPortfolio has no button and is tested where it is used.
void CDlgGetQuotes::SetServices(GetQuotesServices services)
{
    m_services = std::move(services);
    m_edit->setVisible(bool(m_services.editList));
    m_lookUp->setVisible(bool(m_services.openAddress));
    m_options->setVisible(bool(m_services.showOptions));
}

void CDlgGetQuotes::openAddress(const QString &address)
{
    // The check for a missing host setting comes first, so the user is told which one is needed
    // instead of a page being opened without it.
    if (const QString setting = ServiceHosts::MissingSetting(address); !setting.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, ServiceHosts::MissingHostText(setting));
        return;
    }
    if (m_services.openAddress)
        m_services.openAddress(address);
}

void CDlgGetQuotes::OnLookUp()
{
    // With no market chosen, the index passed is -1 and the name is empty.
    openAddress(LookUpPages::ForMarket(m_historical->isChecked(), m_market->currentIndex(), m_market->currentText()));
}

// Lets the user pick files and replaces the list field with them, so earlier lists are not kept. A
// portfolio is expanded into the lists it contains, while another file is taken as a list itself.
void CDlgGetQuotes::OnBrowseLists()
{
    const QString start = TickhaulProfile::GetProfileString(QStringLiteral("Directories"),
                                                            QStringLiteral("AddDownloadList"), QDir::homePath());
    const QStringList chosen = UiPrompts::FileNames(this, QStringLiteral("Please select one or more symbol lists!"), start,
                                                    QStringLiteral("Tickhaul download files (*.tkh);;Tickhaul portfolio "
                                                                   "lists (*.pfl);;All files (*)"));
    // The next picker starts at the chosen file, or at the folder of several.
    const QString remembered = chosen.size() == 1 ? chosen.first()
                               : chosen.isEmpty() ? QString()
                                                  : QFileInfo(chosen.first()).absolutePath();
    TickhaulProfile::WriteProfileString(QStringLiteral("Directories"), QStringLiteral("AddDownloadList"), remembered);
    if (chosen.isEmpty())
        return;
    QStringList lists;
    for (const QString &path : chosen) {
        QStringList portfolioLists;
        QString server;
        // When readPortfolio is absent or returns false, the path is used as it is. If several
        // portfolios name a server, the last one selected wins, since each overwrites the server
        // box.
        if (m_services.readPortfolio && m_services.readPortfolio(path, portfolioLists, server)) {
            lists << portfolioLists;
            if (!server.isEmpty())
                m_server->setCurrentText(server);
        } else {
            lists << path;
        }
    }
    // Semicolon is the separator used throughout for this field: a portfolio holding a and b,
    // picked before a plain file c, gives "a;b;c".
    m_lists->setCurrentText(lists.join(u';'));
}

// Copies the current state of the controls without checking it; the checks happen in OnDownload
// and PrepareRun. Fields of disabled controls are copied too, so m_iUse and m_bDlHQuotes tell
// which source and mode apply.
GetQuotesRequest CDlgGetQuotes::Request() const
{
    GetQuotesRequest request;
    request.m_iUse = m_useSymbol->isChecked() ? 1 : 0;
    request.m_strDownloadListFileName = m_lists->currentText();
    request.m_bNewOnly = m_newOnly->isChecked();
    request.m_strSecSymbol = m_symbol->text();
    request.m_strMarketName = m_market->currentText();
    // In historical mode the box index belongs to the shorter list, so the remembered position is
    // passed on instead. Index 3 is Yahoo USA there but Yahoo Brazil in the list of latest
    // markets.
    request.m_iMarketPlace = m_historical->isChecked() ? number("m_iMarketPlace", 22) : m_market->currentIndex();
    request.m_strDirectory = m_directory->text();
    request.m_strAsciiDirectory = m_asciiDirectory->text();
    request.m_bDlHQuotes = m_historical->isChecked() ? 1 : 0;
    request.m_bDlLatestData = m_historical->isChecked() ? 1 : 0;
    request.m_strServer = m_server->currentText();
    request.m_strUser = m_user->text();
    request.m_strPassword = m_password->text();
    request.m_iPeriodicity = m_periodicity->currentIndex();
    request.m_strPeriodicityText = m_periodicity->currentText();
    request.m_bAdjustedClose = m_adjust->isChecked() ? 1 : 0;
    request.m_start = m_start->date();
    request.m_end = m_end->date();
    return request;
}

void CDlgGetQuotes::OnEmptyListField()
{
    if (UiPrompts::Message(this, QMessageBox::Question,
                           QStringLiteral("Are you sure that you want to remove all symbol lists?"),
                           QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    CRegistryKey key;
    // The stored lists are deleted before the box is emptied, so a failure leaves the box as it
    // was and it still offers its entries.
    if (!key.DeleteKey(TickhaulProfile::ProductKeyPath() + QStringLiteral("\\UsedDLLists"))) {
        UiPrompts::Message(this, QMessageBox::Warning, QStringLiteral("Failed to delete the symbol lists!"));
        return;
    }
    m_lists->clear();
    m_lists->setCurrentText(QString());
}

void CDlgGetQuotes::OnLastUsedLists()
{
    CDlgLastUsedLists dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The lists chosen replace the field's text; cancelling the dialog leaves it untouched.
    m_lists->setCurrentText(dialog.m_result.join(u';'));
}

void CDlgGetQuotes::OnDownload()
{
    // A date still being typed is the one downloaded; one that is no date downloads nothing.
    if (!m_start->TakeTyped() || !m_end->TakeTyped())
        return;
    // Works on a copy, so the time window added by the prompt below goes into this run's request
    // and not into the dialog's fields.
    GetQuotesRequest request = Request();
    // PrepareRun gets its questions to the user as callbacks, which keeps the message boxes and
    // their parent window on this side.
    GetQuotes::Prompts prompts;
    prompts.intradayNote = [this] {
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("Note: You will get a maximum of 500 historical intraday quotes. This is a "
                                          "server limitation!\n\nHistorical intraday quotes are only available for US "
                                          "and Canadian markets!"));
    };
    // Returns false when the user cancels, before anything is written, so the request then keeps
    // its earlier time settings.
    prompts.timeWindow = [this](GetQuotesRequest &asked) {
        CDlgStartEndTime times(this);
        if (times.exec() != QDialog::Accepted)
            return false;
        asked.m_bCertainTimeInterval = times.m_bCertainTimeInterval;
        asked.m_strStartTime = times.m_strStartTime;
        asked.m_strEndTime = times.m_strEndTime;
        return true;
    };
    // Created before the request is checked because the window owns the run that PrepareRun fills.
    // Since the run starts when the window opens, a refused request just destroys the window
    // without starting anything.
    CDlgDownloading window(m_report, m_symbolLists, this);
    QString message;
    int focus = 0;
    const bool ready = GetQuotes::PrepareRun(request, window.Run(), message, focus, prompts);
    if (!ready) {
        // An empty message means the run is not to start but there is nothing to tell the user. A
        // wrong order of dates is shown as an error, other messages as information.
        if (!message.isEmpty())
            UiPrompts::Message(this, message == GetQuotes::EndBeforeStartText ? QMessageBox::Critical : QMessageBox::Information,
                               message);
        // PrepareRun names the field to correct by number. A number not listed here, such as the
        // initial 0, leaves the focus where it is.
        if (focus == 1162)
            m_lists->setFocus();
        else if (focus == 1000)
            m_symbol->setFocus();
        else if (focus == 1002)
            m_directory->setFocus();
        return;
    }
    // An accepted download window returns to this dialog, ready for another download; with a
    // different result this dialog closes as well.
    if (window.exec() != QDialog::Accepted)
        reject();
}
