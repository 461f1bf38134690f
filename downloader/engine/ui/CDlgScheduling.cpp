/*
 * Lists the scheduled tasks with their start times and lets the user add, edit or delete them.
 * Rows are never patched in place: after an accepted add or edit, and after a delete, RefreshTasks
 * reads the whole list again from ScheduledTasks. Adding and editing both go through a modal
 * CDlgTriggerInfo. The task name in column 0 is the key by which editing and deleting find their
 * task.
 */
#include "downloader/engine/ui/CDlgScheduling.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ScheduledTasks.h"
#include "downloader/engine/ui/CDlgTriggerInfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CDlgScheduling::CDlgScheduling(CronScheduler &scheduler, QWidget *parent)
    : QDialog(parent)
    , m_scheduler(scheduler)
    , m_list(new QTreeWidget(this))
    , m_edit(new QPushButton(QStringLiteral("&Edit task"), this))
    , m_delete(new QPushButton(QStringLiteral("&Delete task"), this))
    , m_problem(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Scheduling"));
    m_list->setHeaderLabels({QStringLiteral("Task name"), QStringLiteral("Start time")});
    m_list->setColumnWidth(0, 220);
    m_list->setColumnWidth(1, 100);
    m_list->setRootIsDecorated(false);
    auto *add = new QPushButton(QStringLiteral("&Add task"), this);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    auto *layout = new QVBoxLayout(this);
    // Why the list is empty when the crontab cannot be read.
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: red;"));
    m_problem->hide();
    layout->addWidget(m_problem);
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {add, m_edit, m_delete, close})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &CDlgScheduling::OnAddTask);
    connect(m_edit, &QPushButton::clicked, this, &CDlgScheduling::OnEditTask);
    connect(m_delete, &QPushButton::clicked, this, &CDlgScheduling::OnDeleteTask);
    connect(close, &QPushButton::clicked, this, &CDlgScheduling::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CDlgScheduling::OnEditTask);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CDlgScheduling::updateButtons);
    // Comes last because it fills the list and problem line and sets the state of both task
    // buttons, so all of these must exist by now.
    RefreshTasks();
}

void CDlgScheduling::updateButtons()
{
    const bool selected = !m_list->selectedItems().isEmpty();
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
}

void CDlgScheduling::RefreshTasks()
{
    m_list->clear();
    QString problem;
    // One call gives both the rows and the reason for a failed read; an empty reason hides the red
    // line again, so an old message does not outlast a good read.
    for (const auto &task : ScheduledTasks::ListTasks(m_scheduler, &problem))
        new QTreeWidgetItem(m_list, {task.name, task.startTime});
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    // The rebuilt rows start unselected, so this turns Edit and Delete off. Calling it directly
    // also covers the first fill, when no selection has changed yet.
    updateButtons();
}

void CDlgScheduling::OnAddTask()
{
    // An empty name and start time open the trigger dialog without an existing task.
    CDlgTriggerInfo trigger(m_scheduler, {}, {}, this);
    if (trigger.exec() == QDialog::Accepted)
        RefreshTasks();
}

void CDlgScheduling::OnEditTask()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    CDlgTriggerInfo trigger(m_scheduler, item->text(0), item->text(1), this);
    // The history is stored apart from the list, under the prefix, the task name and a final 2: a
    // task named Daily is looked up as the prefix followed by Daily2. Without a stored text the
    // dialog keeps what it was constructed with.
    const QString history = TickhaulProfile::GetProfileString(ScheduledTasks::Section,
                                                              ScheduledTasks::Prefix + item->text(0) + u'2');
    if (!history.isEmpty())
        trigger.SetStoredHistory(history);
    if (trigger.exec() == QDialog::Accepted)
        RefreshTasks();
}

void CDlgScheduling::OnDeleteTask()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // The name is taken from the row before the refresh, which destroys every item and leaves this
    // pointer dangling.
    ScheduledTasks::DeleteTask(m_scheduler, item->text(0));
    RefreshTasks();
}
