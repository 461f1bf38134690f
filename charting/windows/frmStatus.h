#pragma once

#include "charting/windows/ProgressDialog.h"

// The standard progress window of long operations: one instance for the whole program, a child
// window of the main window, shown modeless; the other windows but the main window are
// disabled while its run goes on.
class frmStatus : public ProgressDialog
{
    Q_OBJECT

public:
    // The open window while its run goes on, else a new one (load steps run only then): a
    // window whose run has ended is closed first.
    static frmStatus *Load();
    static frmStatus *instance();
    ~frmStatus() override;

    // The fraction done, 0 to 1, shown as an unrounded percentage held within 0 to 100.
    void SetStatus(float ratio) override;

protected:
    bool isSameKind(const QWidget *window) const override;
    void onViewCharts() override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmStatus(QWidget *parent);
};
