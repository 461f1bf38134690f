#pragma once

#include "downloader/engine/ScheduledTasks.h"

#include <QDialog>

class CronScheduler;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Edits one scheduled download and stores it in the scheduler and the settings. A new task's
// name is free; an existing task's name is locked and its line replaced.
class CDlgTriggerInfo : public QDialog
{
    Q_OBJECT

public:
    // An empty name (or one ending in "DEL_") is a new task at 20:00; startTime is "HH:MM".
    CDlgTriggerInfo(CronScheduler &scheduler, const QString &name = {}, const QString &startTime = {},
                    QWidget *parent = nullptr);

    // A task that downloads history: its stored "server|periodicity|range|days or date" value.
    void SetStoredHistory(const QString &value);
    void SetAction(int action);
    void OnServerChanged();
    void OnHistorical();
    void OnDownloadRange();
    void OnBrowseApplication();
    void OnBrowseLists();
    ScheduledTasks::TaskSettings Settings() const;
    QLineEdit *NameField() const { return m_name; }
    QLineEdit *ListsField() const { return m_lists; }
    QLineEdit *ApplicationField() const { return m_application; }
    QComboBox *ServerField() const { return m_server; }
    QComboBox *PeriodicityField() const { return m_periodicity; }
    QString PeriodicityLabel() const;

    ScheduledTasks::TaskSettings m_task;
    bool m_bExisting = false;

public Q_SLOTS:
    void accept() override;

private:
    CronScheduler &m_scheduler;
    QLineEdit *m_name, *m_application, *m_lists, *m_days;
    QComboBox *m_hour, *m_minute, *m_server, *m_periodicity;
    QRadioButton *m_actions[4];
    QRadioButton *m_last, *m_from;
    QCheckBox *m_history, *m_minimized, *m_adjust;
    QDateEdit *m_date;
    QLabel *m_periodicityLabel;
    QPushButton *m_browseApplication;
};
