/*
 * Builds the form for one scheduled download, keeps its controls consistent with each other and
 * turns them into a task on OK. The constructor fills the form from an existing task's settings or
 * from the defaults, and SetStoredHistory adds the download part afterwards. Changes of server,
 * history and range run slots that decide which periods are offered and which fields are enabled.
 * On OK, accept gathers the controls through Settings and hands them to ScheduledTasks::StoreTask;
 * the dialog closes only if no message comes back.
 */
#include "downloader/engine/ui/CDlgTriggerInfo.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ui/DownloadPeriods.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/Clock.h"
#include "platform/scheduler/CronScheduler.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Both pickers start where the last symbol lists were picked, else in the home folder.
QString browseStart()
{
    return TickhaulProfile::GetProfileString(QStringLiteral("Directories"), QStringLiteral("AddDownloadList"),
                                             QDir::homePath());
}

// The position of each text equals its number ("07" is entry 7), so the hour and minute boxes are
// set and read by index alone.
QStringList twoDigits(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << TextHelpers::IntToText(i, true);
    return texts;
}

} // namespace

CDlgTriggerInfo::CDlgTriggerInfo(CronScheduler &scheduler, const QString &name, const QString &startTime,
                                 QWidget *parent)
    : QDialog(parent)
    , m_scheduler(scheduler)
    , m_name(new QLineEdit(this))
    , m_application(new QLineEdit(this))
    , m_lists(new QLineEdit(this))
    , m_days(new QLineEdit(QStringLiteral("2"), this))
    , m_hour(new QComboBox(this))
    , m_minute(new QComboBox(this))
    , m_server(new QComboBox(this))
    , m_periodicity(new QComboBox(this))
    , m_last(new QRadioButton(QStringLiteral("Download last"), this))
    , m_from(new QRadioButton(QStringLiteral("Download data from"), this))
    , m_history(new QCheckBox(QStringLiteral("&Download historical quotes (disable this option to download today's data only)"), this))
    , m_minimized(new QCheckBox(QStringLiteral("Start Tickhaul minimized"), this))
    , m_adjust(new QCheckBox(QStringLiteral("&Adjust quotes for dividends and splits"), this))
    , m_date(new QDateEdit(Clock::now().date(), this))
    , m_periodicityLabel(new QLabel(QStringLiteral("Periodicity"), this))
    , m_browseApplication(new QPushButton(QStringLiteral("..."), this))
{
    setWindowTitle(QStringLiteral("Trigger Info"));
    // The order is the stored action code: 0 shuts down, 1 starts an application, 2 closes, 3
    // leaves open. Settings, SetAction and enableApplication rely on these positions.
    const char *actions[] = {"&Shut down computer", "&Start external application", "&Close Tickhaul",
                             "&Leave Tickhaul opened"};
    // The actions and the two ranges are choices of their own: a range chosen must not clear the action.
    auto *actionGroup = new QButtonGroup(this);
    for (int a = 0; a < 4; ++a) {
        m_actions[a] = new QRadioButton(QString::fromLatin1(actions[a]), this);
        actionGroup->addButton(m_actions[a], a);
    }
    auto *rangeGroup = new QButtonGroup(this);
    rangeGroup->addButton(m_last);
    rangeGroup->addButton(m_from);
    m_hour->addItems(twoDigits(24));
    m_minute->addItems(twoDigits(60));
    m_server->addItems({QuoteSources::Yahoo, QuoteSources::Msn, QuoteSources::Intraday, QuoteSources::Forex});
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Task name"), m_name);
    auto *time = new QHBoxLayout;
    time->addWidget(m_hour);
    time->addWidget(m_minute);
    form->addRow(QStringLiteral("Start time"), time);
    for (QRadioButton *action : m_actions)
        form->addRow(action);
    auto *application = new QHBoxLayout;
    application->addWidget(m_application, 1);
    application->addWidget(m_browseApplication);
    form->addRow(QStringLiteral("Application"), application);
    auto *lists = new QHBoxLayout;
    auto *browseLists = new QPushButton(QStringLiteral("..."), this);
    lists->addWidget(m_lists, 1);
    lists->addWidget(browseLists);
    form->addRow(QStringLiteral("Symbol lists"), lists);
    m_browseApplication->setAccessibleName(QStringLiteral("Browse application"));
    browseLists->setAccessibleName(QStringLiteral("Browse symbol lists"));
    connect(m_browseApplication, &QPushButton::clicked, this, &CDlgTriggerInfo::OnBrowseApplication);
    connect(browseLists, &QPushButton::clicked, this, &CDlgTriggerInfo::OnBrowseLists);
    form->addRow(m_history);
    form->addRow(QStringLiteral("Server"), m_server);
    form->addRow(m_periodicityLabel, m_periodicity);
    form->addRow(m_last, m_days);
    form->addRow(m_from, m_date);
    form->addRow(m_minimized);
    form->addRow(m_adjust);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgTriggerInfo::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgTriggerInfo::reject);

    m_task.name = name;
    // The flag later tells StoreTask whether it has an existing task or a new one.
    m_bExisting = !name.isEmpty() && !name.endsWith(QLatin1String("DEL_"));
    if (m_bExisting) {
        m_name->setReadOnly(true);
        // "09:30" gives hour 9 from the first two characters and minute 30 from the two after the
        // colon; a text that is no number gives 0. Name and time are in m_task before
        // ReadTaskSettings gets it.
        m_task.hour = startTime.left(2).toInt();
        m_task.minute = startTime.mid(3, 2).toInt();
        ScheduledTasks::ReadTaskSettings(m_task);
    }
    m_name->setText(m_task.name);
    m_hour->setCurrentIndex(m_task.hour);
    m_minute->setCurrentIndex(m_task.minute);
    // A stored action outside 0 to 3 is pulled to the nearest one, as it indexes an array of four
    // buttons: 7 selects entry 3.
    m_actions[std::clamp(m_task.action, 0, 3)]->setChecked(true);
    m_application->setText(m_task.application);
    m_lists->setText(m_task.lists);
    m_minimized->setChecked(m_task.minimized);
    m_adjust->setChecked(m_task.adjust);
    // The history flag, server, periodicity and range in m_task are not copied to the controls
    // here; a caller with a stored download value sets them through SetStoredHistory after
    // construction.
    m_last->setChecked(true);
    auto enableApplication = [this] {
        m_application->setEnabled(m_actions[1]->isChecked());
        m_browseApplication->setEnabled(m_actions[1]->isChecked());
    };
    for (QRadioButton *action : m_actions)
        connect(action, &QRadioButton::toggled, this, enableApplication);
    enableApplication();
    // Connected only after the starting values are in place, so the slots are called by hand below
    // to bring the form into a matching state. The history box starts clear, so the download
    // fields start disabled.
    connect(m_server, &QComboBox::currentIndexChanged, this, &CDlgTriggerInfo::OnServerChanged);
    connect(m_history, &QCheckBox::toggled, this, &CDlgTriggerInfo::OnHistorical);
    connect(m_last, &QRadioButton::toggled, this, &CDlgTriggerInfo::OnDownloadRange);
    OnServerChanged();
    OnHistorical();
    OnDownloadRange();
}

// A value ending in "|Weekly|0|5" selects Weekly and puts 5 beside "Download last". Missing fields
// read as empty, and a range other than "0" takes the date branch.
void CDlgTriggerInfo::SetStoredHistory(const QString &value)
{
    const QStringList fields = value.split(u'|');
    m_history->setChecked(true);
    // The server comes before the periodicity: changing it runs OnServerChanged, which refills the
    // period list and would discard a period chosen earlier.
    m_server->setCurrentText(fields.value(0));
    m_periodicity->setCurrentText(fields.value(1));
    if (fields.value(2) == QLatin1String("0")) {
        m_last->setChecked(true);
        m_days->setText(fields.value(3));
    } else {
        m_from->setChecked(true);
        m_date->setDate(QDate::fromString(fields.value(3), QStringLiteral("yyyyMMdd")));
    }
    // Called directly as well, because setChecked sends no toggled signal when the box already has
    // that state.
    OnHistorical();
}

void CDlgTriggerInfo::OnBrowseApplication()
{
    // Programs here rarely carry an extension: every file is offered first.
    const QString chosen = UiPrompts::FileName(this, QString(), browseStart(),
                                               QStringLiteral("All files (*);;Executable files (*.exe)"), false);
    if (!chosen.isEmpty())
        m_application->setText(chosen);
}

void CDlgTriggerInfo::OnBrowseLists()
{
    const QStringList chosen =
        UiPrompts::FileNames(this, QStringLiteral("Select Symbol Lists/Portfolio Files"), browseStart(),
                             QStringLiteral("Symbol lists and portfolios (*.tkh *.pfl);;All files (*)"));
    // Several files become one text joined by ';' that replaces the field's earlier content;
    // Cancel leaves the field alone.
    if (!chosen.isEmpty())
        m_lists->setText(chosen.join(u';'));
    // The next browse starts at the chosen file, the folder of several, or nowhere after Cancel.
    const QString path = chosen.size() == 1 ? chosen.first() : chosen.isEmpty() ? QString()
                                                                                 : QFileInfo(chosen.first()).path();
    TickhaulProfile::WriteProfileString(QStringLiteral("Directories"), QStringLiteral("AddDownloadList"), path);
}

void CDlgTriggerInfo::SetAction(int action)
{
    m_actions[std::clamp(action, 0, 3)]->setChecked(true);
}

QString CDlgTriggerInfo::PeriodicityLabel() const
{
    return m_periodicityLabel->text();
}

// Rebuilds the period list for the chosen server, so a period picked before the change is lost.
// The starting choice is read from section "DownloadQuotes" under the server's own name, falling
// back to "1 minute" for intraday and "Daily" otherwise.
void CDlgTriggerInfo::OnServerChanged()
{
    const QString server = m_server->currentText();
    const bool intraday = server == QuoteSources::Intraday;
    m_periodicityLabel->setText(intraday ? QStringLiteral("Periodicity/Interval") : QStringLiteral("Periodicity"));
    m_periodicity->clear();
    m_periodicity->addItems(intraday ? IntradayPeriods : DailyPeriods);
    const QString stored = TickhaulProfile::GetProfileString(QStringLiteral("DownloadQuotes"), server,
                                                             intraday ? QStringLiteral("1 minute") : QStringLiteral("Daily"));
    // findText gives -1 for a text that is not in the list; max turns that into 0, the first
    // entry, which is "Daily" in both lists.
    m_periodicity->setCurrentIndex(std::max(0, m_periodicity->findText(stored)));
}

void CDlgTriggerInfo::OnHistorical()
{
    const bool on = m_history->isChecked();
    for (QWidget *widget : std::initializer_list<QWidget *>{m_periodicity, m_server, m_days, m_date, m_last, m_from})
        widget->setEnabled(on);
    // The loop has just enabled both range fields, so the one not chosen is disabled again.
    if (on)
        OnDownloadRange();
}

// Connected to m_last alone: the two range buttons exclude each other, so a change of either shows
// there. The early return keeps both fields disabled while history is off.
void CDlgTriggerInfo::OnDownloadRange()
{
    if (!m_history->isChecked())
        return;
    m_days->setEnabled(m_last->isChecked());
    m_date->setEnabled(m_from->isChecked());
}

// Reads the controls without checking or storing them. Range 0 means the last days and 1 the start
// date, as SetStoredHistory reads them; days and date are both filled in, whichever range is
// chosen.
ScheduledTasks::TaskSettings CDlgTriggerInfo::Settings() const
{
    ScheduledTasks::TaskSettings task;
    task.name = m_name->text();
    task.hour = m_hour->currentIndex();
    task.minute = m_minute->currentIndex();
    for (int a = 0; a < 4; ++a) {
        if (m_actions[a]->isChecked())
            task.action = a;
    }
    task.application = m_application->text();
    task.lists = m_lists->text();
    task.history = m_history->isChecked();
    task.server = m_server->currentText();
    task.periodicity = m_periodicity->currentText();
    task.range = m_last->isChecked() ? 0 : 1;
    task.days = m_days->text();
    task.fromDate = m_date->date().toString(QStringLiteral("yyyyMMdd"));
    task.minimized = m_minimized->isChecked();
    task.adjust = m_adjust->isChecked();
    return task;
}

void CDlgTriggerInfo::accept()
{
    ScheduledTasks::TaskSettings task = Settings();
    QString focus;
    // The installed program itself: the per-user program folder holds only its data.
    const QString program = QCoreApplication::applicationFilePath();
    // StoreTask reports failure as a non-empty message and names the field to correct in focus.
    // The name is copied back before the message is looked at, so the field shows what the call
    // left in the task on both outcomes. A failure keeps the dialog open and m_task unchanged.
    const QString message = ScheduledTasks::StoreTask(m_scheduler, task, m_bExisting, program, focus);
    m_name->setText(task.name);
    if (!message.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, message);
        if (focus == QLatin1String("name"))
            m_name->setFocus();
        else if (focus == QLatin1String("lists"))
            m_lists->setFocus();
        return;
    }
    m_task = task;
    QDialog::accept();
}
