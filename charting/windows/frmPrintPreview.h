#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class PreviewPane;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPrinter;
class QToolBar;
class QToolButton;
class SpreadGrid;

// The print preview: the chart window's page (mode 0) or the printed pages of a grid (mode 1),
// with paging, a zoom list, printing and a Close box. One window for the program, top-level,
// maximised and modeless.
class frmPrintPreview : public QWidget
{
    Q_OBJECT

public:
    static constexpr int32_t kModeChart = 0;
    static constexpr int32_t kModeGrid = 1;

    static frmPrintPreview *Load();
    static frmPrintPreview *instance();
    ~frmPrintPreview() override;

    // Opens the preview on the pages a grid prints, in front of the other windows.
    static frmPrintPreview *PreviewGrid(SpreadGrid *grid);
    // Opens the preview on the chart window's current page, in front of the other windows.
    static frmPrintPreview *PreviewChart();

    void ShowForm();
    void setMode(int32_t mode);
    void setSSControl(SpreadGrid *grid);

    // The toolbar commands by key: First, Previous, Next, Last, Zoom (its face), Print.
    void ButtonClick(const QString &key);
    // A zoom list entry chosen, by its position from 1.
    void ButtonMenuClick(int position);

    static int32_t zoomIndex();
    QStringList zoomKeys() const { return m_zoomKeys; }
    QAction *button(const QString &key) const;
    QString pageLabel() const;
    PreviewPane *vspChart() const { return m_chart; }
    PreviewPane *sspData() const { return m_data; }
    bool isCloseHighlighted() const { return m_closeHighlighted; }

    // The printer dialog (the program's shared one); tests put a stand-in here.
    static void setPrinterDialog(std::function<bool(QPrinter *, QWidget *)> dialog);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmPrintPreview();
    void bringToFront();
    void LoadZoomMenu();
    void SetControlsStatus();
    void SetPageLabel();
    void HighlightCloseButton(bool on);
    void layoutPreviews();
    int gridPageCount() const;

    QToolBar *m_toolbar = nullptr;
    QToolButton *m_zoomButton = nullptr;
    QMenu *m_zoomMenu = nullptr;
    QFrame *m_closeBox = nullptr;
    QLabel *m_closeLabel = nullptr;
    QLabel *m_page = nullptr;
    PreviewPane *m_chart = nullptr;
    PreviewPane *m_data = nullptr;
    QPointer<SpreadGrid> m_grid;
    QStringList m_zoomKeys;
    bool m_closeHighlighted = false;
};
