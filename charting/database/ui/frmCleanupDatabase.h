#pragma once

#include "charting/database/StatusWindow.h"

#include <QDialog>
#include <QMessageBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The clean-up window: deletes inactive or all charts of the own database and compacts the
// database file, with progress and a Cancel button while it runs.
class frmCleanupDatabase : public QDialog, public StatusWindow
{
    Q_OBJECT

public:
    explicit frmCleanupDatabase(QWidget *parent = nullptr);

    void SetStatus(float fraction) override;
    void SetStatusText(const QString &text) override;
    void FormBusy(bool busy) override;
    void SetCancelEnabled(bool enabled) override;
    void ShowErrorMessage(const QString &text, const QString &title) override;

    bool isRunning() const { return m_running; }

    QLabel *lblInfo = nullptr;
    QCheckBox *chkCleanAll = nullptr;
    QCheckBox *chkClean = nullptr;
    QLineEdit *txtInactivityPeriod = nullptr;
    QLabel *lblClean = nullptr;
    QCheckBox *chkCompact = nullptr;
    QLabel *lblPrompt = nullptr;
    QLabel *lblStatus = nullptr;
    QProgressBar *pgbStatus = nullptr;
    QPushButton *cmdBegin = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdClose = nullptr;

public Q_SLOTS:
    void reject() override;   // Escape and the close box: Cancel while running, else Close

protected:
    virtual void showMessage(const QString &text, const QString &title, QMessageBox::Icon icon);
    virtual bool askYesNo(const QString &text, const QString &title);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyControlStates();
    void loadSettings();
    void saveSettings();
    void chkClean_Click();
    void chkCleanAll_Click();
    void cmdBegin_Click();
    void cmdClose_Click();
    // Escape, the close box and Cancel: the run stops at its next safe point, unless it is in a
    // step that cannot stop (Cancel is off then).
    void cancelIfAllowed();

    bool m_running = false;
};
