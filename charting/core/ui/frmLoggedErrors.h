#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Lists the errors collected during a bullish % calculation; shown without blocking.
class frmLoggedErrors : public QDialog
{
    Q_OBJECT

public:
    explicit frmLoggedErrors(QWidget *parent = nullptr);

    // Opens a new window over the main window with the log and returns it (it deletes
    // itself when closed).
    static frmLoggedErrors *showLog(const QString &errorLog, QWidget *mainWindow);

    QPlainTextEdit *txtErrors = nullptr;
    QPushButton *cmdClose = nullptr;

private:
    QLabel *lblInfo = nullptr;
};
