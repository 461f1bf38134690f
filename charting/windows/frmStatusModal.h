#pragma once

#include "charting/windows/ProgressDialog.h"
#include "platform/runtime/ui/BusyGuard.h"

#include <QString>

#include <memory>
#include <optional>

class FolderFinder;

// The progress window of the data set-up's own operations: a top-level window shown modally
// that runs the operation itself once it is up and closes when the operation ends.
class frmStatusModal : public ProgressDialog, public ShowsWorkProgress
{
    Q_OBJECT

public:
    enum Operation { kNone = 0, kFindMetaStockFolders = 1, kDeleteSampleCharts = 2 };

    static frmStatusModal *Load();
    static frmStatusModal *instance();
    ~frmStatusModal() override;

    // The fraction done as a whole percent, halves rounded up, held within 0 to 100.
    void SetStatus(float ratio) override;
    void SetStatus2Text(const QString &text);
    // 1 shows the bar, 2 the second status line, anything else neither.
    void setMode(int32_t mode);
    // True hides the bar and shows the second status line; False changes nothing.
    void setNoProgressBar(bool noBar);
    void setOperation(int32_t operation) { m_operation = operation; }
    // The finder operation 1 runs; released when the window closes.
    void setFolderFinder(std::shared_ptr<FolderFinder> finder) { m_finder = std::move(finder); }
    // The window that stayed open when the caller closed the others: operation 2 then deletes
    // nothing under it and says so.
    void setWindowLeftOpen(std::optional<QString> window) { m_windowLeftOpen = std::move(window); }

    QString status2Text() const;
    bool isBarShown() const;
    bool isStatus2Shown() const;
    // The close box does nothing until the operation has ended.
    bool closeRefused() const override { return !isCompleted() && !isAborted(); }

protected:
    bool isSameKind(const QWidget *window) const override;
    void onViewCharts() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmStatusModal();
    void runOperation();

    class QFrame *m_status2Box = nullptr;
    class QLabel *m_status2 = nullptr;
    int32_t m_operation = kNone;
    bool m_started = false;
    std::shared_ptr<FolderFinder> m_finder;
    std::optional<QString> m_windowLeftOpen;
};
