/*
 * A dialog that works on a scheduler it does not own and shows a problem line above its task list.
 */
#pragma once

#include <QDialog>

class CronScheduler;
class QLabel;
class QPushButton;
class QTreeWidget;

// The list of scheduled downloads with adding, editing and deleting.
class CDlgScheduling : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgScheduling(CronScheduler &scheduler, QWidget *parent = nullptr);

    void RefreshTasks();
    void OnAddTask();
    void OnEditTask();
    void OnDeleteTask();
    QTreeWidget *TaskList() const { return m_list; }
    QLabel *ProblemLine() const { return m_problem; }

private:
    void updateButtons();

    // Kept by reference, so the scheduler must outlive the dialog.
    CronScheduler &m_scheduler;
    QTreeWidget *m_list;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QLabel *m_problem;
};
