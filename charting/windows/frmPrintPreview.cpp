/*
 * Shows a preview window with a toolbar and two panes, one for a chart page and one for the pages
 * of a grid, and prints whichever is in use. The static entry points fetch the single window, set
 * its mode, hand over what is to be painted and then call ShowForm, which rebuilds the controls
 * from that mode. Toolbar clicks arrive at ButtonClick by their string key, and zoom choices pass
 * on to ButtonMenuClick as positions in the current menu. Mode and zoom position are file-level
 * variables, so a new window starts from the values the last one left.
 */
#include "charting/windows/frmPrintPreview.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/core/ui/ScreenPlacement.h"
#include "charting/windows/ShellHooks.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/printing/PreviewPane.h"
#include "platform/printing/ProgramPrinter.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// The QPointer turns null when the window is destroyed, which WA_DeleteOnClose brings about after
// a close. Load can therefore test it to decide whether to build a new window.
QPointer<frmPrintPreview> s_instance;
// Kept for the program's life: closing the window does not reset them.
int32_t s_mode = frmPrintPreview::kModeChart;
// Counts from 1 in the order of m_zoomKeys; 0 means no zoom has been chosen yet, so the first
// click on Zoom picks entry 1.
int32_t s_zoomIndex = 0;

// Returns a reference to a function-local static, so setPrinterDialog can assign through it and
// later print clicks use the replacement.
std::function<bool(QPrinter *, QWidget *)> &printerDialog()
{
    static std::function<bool(QPrinter *, QWidget *)> dialog = ProgramPrinter::choosePrinter;
    return dialog;
}

} // namespace

// An empty function puts the standard dialog back, so the stored one can be called without a
// check.
void frmPrintPreview::setPrinterDialog(std::function<bool(QPrinter *, QWidget *)> dialog)
{
    printerDialog() = dialog ? std::move(dialog) : ProgramPrinter::choosePrinter;
}

int32_t frmPrintPreview::zoomIndex()
{
    return s_zoomIndex;
}

frmPrintPreview *frmPrintPreview::Load()
{
    if (!s_instance)
        s_instance = new frmPrintPreview();
    return s_instance;
}

// Unlike Load, this creates nothing: the result is null while no window exists.
frmPrintPreview *frmPrintPreview::instance()
{
    return s_instance;
}

// The mode and the grid must be in place before ShowForm, because the zoom entries, paging buttons
// and page label are all worked out from them. The busy state set on the main window is lifted
// again at the end.
frmPrintPreview *frmPrintPreview::PreviewGrid(SpreadGrid *grid)
{
    ErrorScope err(QStringLiteral("CorvaneGen.PrintPreviewGrid"));
    QWidget *main = General::mainWindow();
    General::FormBusy(main, true);
    frmPrintPreview *w = Load();
    w->setMode(kModeGrid);
    w->setSSControl(grid);
    w->ShowForm();
    w->bringToFront();
    General::FormBusy(main, false);
    return w;
}

frmPrintPreview *frmPrintPreview::PreviewChart()
{
    frmPrintPreview *w = Load();
    w->setMode(kModeChart);
    // The hook is looked up at each paint, not when the handler is set; with no hook the page
    // stays blank. The rectangle handed over starts at 0,0 and has the size of the printable area
    // in the printer's own pixels.
    w->m_chart->setPaintHandler([](QPrinter *printer) {
        QPainter painter(printer);
        const QRectF page(QPointF(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
        if (auto &draw = WindowsShell::hooks().drawChartPage)
            draw(painter, page);
    });
    w->ShowForm();
    w->bringToFront();
    return w;
}

void frmPrintPreview::bringToFront()
{
    // Asked for again, the window may lie behind the main window or be minimised: shown alone,
    // it would stay there and the request would seem to do nothing.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// Builds the toolbar first, then both panes, and only then positions them, since the panes start
// at the toolbar's height. The event filter is installed on several widgets so that hovering over
// or off the close box is noticed.
frmPrintPreview::frmPrintPreview()
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("frmPrintPreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Without tracking, Qt sends mouse moves only while a button is held, and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
    installEventFilter(this);
    resize(7035 / 15, 5220 / 15);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("toolPreview"));
    m_toolbar->setMouseTracking(true);
    m_toolbar->installEventFilter(this);
    // The key serves twice: as the action's object name, by which button() finds it, and as the
    // argument ButtonClick branches on. Changing one means changing all these places.
    struct Button { const char16_t *key; int id; const char16_t *tip; QStyle::StandardPixmap icon; };
    const Button paging[] = {
        {u"First", 317, u"First page", QStyle::SP_MediaSkipBackward},
        {u"Previous", 318, u"Previous page", QStyle::SP_MediaSeekBackward},
        {u"Next", 319, u"Next page", QStyle::SP_MediaSeekForward},
        {u"Last", 320, u"Last page", QStyle::SP_MediaSkipForward},
    };
    auto addButton = [this](const Button &b) {
        QAction *action = m_toolbar->addAction(style()->standardIcon(b.icon), QString());
        const QString key = QString::fromUtf16(b.key);
        action->setObjectName(key);
        action->setToolTip(Language::GetString(b.id, QString::fromUtf16(b.tip)));
        connect(action, &QAction::triggered, this, [this, key] { ButtonClick(key); });
        return action;
    };
    for (const Button &b : paging)
        addButton(b);
    m_toolbar->addSeparator();
    QAction *zoom = addButton({u"Zoom", 321, u"Zoom", QStyle::SP_FileDialogContentsView});
    m_zoomMenu = new QMenu(this);
    zoom->setMenu(m_zoomMenu);
    m_zoomButton = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(zoom));
    // In this popup mode a click on the button itself triggers the action, which steps to the next
    // zoom, while its arrow opens the menu.
    if (m_zoomButton)
        m_zoomButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_toolbar->addSeparator();
    QAction *print = addButton({u"Print", 322, u"Print", QStyle::SP_FileIcon});
    print->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), print->icon()));

    // Created without a parent because addWidget below hands it to the toolbar.
    m_closeBox = new QFrame();
    m_closeBox->setObjectName(QStringLiteral("picClose"));
    m_closeBox->setFixedSize(870 / 15, 360 / 15);
    m_closeBox->setMouseTracking(true);
    m_closeBox->installEventFilter(this);
    m_closeLabel = new QLabel(m_closeBox);
    m_closeLabel->setObjectName(QStringLiteral("lblClose"));
    m_closeLabel->setMouseTracking(true);
    m_closeLabel->installEventFilter(this);
    m_closeLabel->setText(CorvaneGen::CaptionToText(Language::GetString(160, QStringLiteral("&Close"))));
    m_closeLabel->adjustSize();
    m_closeLabel->move((m_closeBox->width() - m_closeLabel->width()) / 2, 75 / 15);
    m_toolbar->addWidget(m_closeBox);
    auto *pageBox = new QFrame();
    pageBox->setObjectName(QStringLiteral("Picture1"));
    pageBox->setFixedSize(1695 / 15, 360 / 15);
    m_page = new QLabel(pageBox);
    m_page->setObjectName(QStringLiteral("lblPage"));
    m_page->move(75 / 15, 75 / 15);
    m_toolbar->addWidget(pageBox);
    m_toolbar->adjustSize();

    m_chart = new PreviewPane(nullptr, this);
    m_chart->setObjectName(QStringLiteral("vspChart"));
    // Chart pages print landscape; the pane's printer is its own, so nothing else needs it back.
    m_chart->printer()->setPageOrientation(QPageLayout::Landscape);
    m_data = new PreviewPane(nullptr, this);
    m_data->setObjectName(QStringLiteral("sspData"));
    m_data->widget()->setMouseTracking(true);
    m_data->installEventFilter(this);
    // Keeps the label in step however the page changes, so ButtonClick need not update it after
    // paging.
    connect(m_data, &PreviewPane::pageChanged, this, [this] { SetPageLabel(); });

    // Load steps.
    setWindowTitle(Language::GetString(316, QStringLiteral("Print Preview")));
    ScreenPlacement::maximise(this);
    m_chart->move(0, m_toolbar->height());
    m_data->move(0, m_toolbar->height());
    setMode(s_mode);
    layoutPreviews();
}

frmPrintPreview::~frmPrintPreview() = default;

// Searches by object name beneath the toolbar and returns null for an unknown key. The zoom
// entries belong to a menu outside the toolbar, so they are not found here.
QAction *frmPrintPreview::button(const QString &key) const
{
    return m_toolbar->findChild<QAction *>(key);
}

QString frmPrintPreview::pageLabel() const
{
    return m_page->text();
}

// Both panes share the same rectangle, so showing one has to go with hiding the other.
void frmPrintPreview::setMode(int32_t mode)
{
    s_mode = mode;
    m_chart->setVisible(mode == kModeChart);
    m_data->setVisible(mode == kModeGrid);
}

void frmPrintPreview::setSSControl(SpreadGrid *grid)
{
    m_grid = grid;
    // The pages as the grid's printer prints them: its paper and orientation.
    if (grid)
        m_data->printer()->setPageLayout(grid->printer()->pageLayout());
    // Reads m_grid at each paint instead of capturing the argument, so clearing the member stops
    // the drawing.
    m_data->setPaintHandler([this](QPrinter *printer) {
        // A grid closed under the preview leaves its last pages as they were.
        if (m_grid)
            m_grid->drawPages(printer);
    });
}

void frmPrintPreview::ShowForm()
{
    LoadZoomMenu();
    SetControlsStatus();
    SetPageLabel();
}

// Rebuilt on each ShowForm because the grid mode has one entry more than the chart mode, which
// shifts the positions after it: 150% is entry 3 for a chart and entry 4 for a grid.
void frmPrintPreview::LoadZoomMenu()
{
    m_zoomMenu->clear();
    m_zoomKeys.clear();
    auto add = [this](const QString &key, const QString &text) {
        m_zoomKeys << key;
        // Taken after the key is appended, so positions start at 1. The separator uses one up as
        // well, which keeps menu positions and m_zoomKeys aligned.
        const int position = static_cast<int>(m_zoomKeys.size());
        if (key == u"Sep") {
            m_zoomMenu->addSeparator();
            return;
        }
        QAction *entry = m_zoomMenu->addAction(text);
        entry->setObjectName(key);
        connect(entry, &QAction::triggered, this, [this, position] { ButtonMenuClick(position); });
    };
    add(QStringLiteral("WholePage"), Language::GetString(856, QStringLiteral("Whole Page")));
    if (s_mode == kModeGrid)
        add(QStringLiteral("TwoPages"), Language::GetString(857, QStringLiteral("Two Pages")));
    add(QStringLiteral("Sep"), QStringLiteral("-"));
    for (const char16_t *percent : {u"150%", u"100%", u"75%", u"50%", u"25%"})
        add(QString::fromUtf16(percent), QString::fromUtf16(percent));
}

int frmPrintPreview::gridPageCount() const
{
    return m_data->pageCount();
}

void frmPrintPreview::SetControlsStatus()
{
    const QStringList back = {QStringLiteral("First"), QStringLiteral("Previous")};
    const QStringList forward = {QStringLiteral("Next"), QStringLiteral("Last")};
    if (s_mode == kModeChart) {
        for (const QString &key : back + forward)
            button(key)->setEnabled(false);
    } else if (s_mode == kModeGrid) {
        // On page 1 the back buttons are off, on the last page the forward ones; a single page
        // turns off all four.
        const int page = m_data->currentPage();
        for (const QString &key : back)
            button(key)->setEnabled(page != 1);
        for (const QString &key : forward)
            button(key)->setEnabled(page != gridPageCount());
    }
}

void frmPrintPreview::SetPageLabel()
{
    const int page = s_mode == kModeChart ? 1 : m_data->currentPage();
    const int count = s_mode == kModeChart ? 1 : gridPageCount();
    const QStringList values = {QString::number(page), QString::number(count)};
    // If the language lookup gives no text, the English wording is used, for example "Page 2 of
    // 5".
    QString text = Language::GetMessage(858, values);
    if (text.isEmpty())
        text = QStringLiteral("Page %1 of %2").arg(values[0], values[1]);
    m_page->setText(text);
    m_page->adjustSize();
}

void frmPrintPreview::ButtonClick(const QString &key)
{
    if (key == u"Zoom") {
        // Steps through the entries and wraps round: a grid has 8, so after 8 comes 9, which
        // becomes 1. The same test brings an index left by the longer grid menu back into range
        // for a chart's 7.
        int next = s_zoomIndex + 1;
        if (next > m_zoomKeys.size())
            next = 1;
        ButtonMenuClick(next);
        return;
    }
    if (key == u"Print") {
        if (s_mode == kModeChart) {
            QPrinter *printer = m_chart->printer();
            if (printerDialog()(printer, this))
                m_chart->widget()->print();
        } else if (s_mode == kModeGrid && m_grid) {
            // Printing uses the grid's own printer, not the pane's, so choices made in the dialog
            // apply to the grid. Declining the dialog prints nothing.
            QPrinter *printer = m_grid->printer();
            if (printerDialog()(printer, this))
                m_grid->print(printer, this);   // a failed print is not reported
        }
        // The printer dialog and the message gone, the user goes on in the preview.
        bringToFront();
        return;
    }
    const int page = m_data->currentPage();
    if (key == u"First") {
        m_data->setCurrentPage(1);
    } else if (key == u"Previous") {
        // Moves by as many pages as are shown at once, and stays put if that would pass the start:
        // with two shown, page 3 goes to 1, but page 2 would give 0 and is ignored. Next applies
        // the same rule at the end.
        const int target = page - m_data->pagesShown();
        if (target >= 1)
            m_data->setCurrentPage(target);
    } else if (key == u"Next") {
        const int target = page + m_data->pagesShown();
        if (target <= gridPageCount())
            m_data->setCurrentPage(target);
    } else if (key == u"Last") {
        m_data->setCurrentPage(gridPageCount());
    } else {
        return;
    }
    SetControlsStatus();
}

// Takes a position counted from 1 and records it, so the next click on Zoom goes on from an entry
// picked in the menu. Percentage keys lose their last character and are read as numbers: "75%"
// becomes 75.
void frmPrintPreview::ButtonMenuClick(int position)
{
    if (s_mode != kModeChart && s_mode != kModeGrid)
        return;
    const QString key = m_zoomKeys.value(position - 1);
    s_zoomIndex = position;
    PreviewPane *pane = s_mode == kModeChart ? m_chart : m_data;
    if (key == u"WholePage") {
        if (s_mode == kModeChart)
            pane->setZoomPercent(100);
        pane->setView(PreviewPane::View::WholePage);
        return;
    }
    if (key == u"TwoPages" && s_mode == kModeGrid) {
        pane->setPagesAcross(2);
        pane->setView(PreviewPane::View::SeveralPages);
        return;
    }
    // The separator keeps the percentage in force.
    if (key != u"Sep")
        pane->setZoomPercent(key.chopped(1).toDouble());
    pane->setView(PreviewPane::View::Percentage);
}

void frmPrintPreview::HighlightCloseButton(bool on)
{
    m_closeHighlighted = on;
    m_closeBox->setFrameShape(on ? QFrame::Panel : QFrame::NoFrame);
    m_closeBox->setFrameShadow(QFrame::Raised);
}

bool frmPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Entering or moving over the close box or its label turns the highlight on; the same events
    // on the toolbar, the grid pane or the window turn it off.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        const bool overClose = watched == m_closeBox || watched == m_closeLabel;
        if (overClose || watched == m_toolbar || watched == m_data || watched == this)
            HighlightCloseButton(overClose);
    } else if (event->type() == QEvent::MouseButtonRelease
               && (watched == m_closeBox || watched == m_closeLabel)) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmPrintPreview::layoutPreviews()
{
    // Sizes are left alone while minimised; the state change on restoring runs this again through
    // changeEvent.
    if (isMinimized())
        return;
    // The height is held at 0 or more: a window 20 high under a toolbar of 30 would otherwise give
    // -10.
    for (PreviewPane *pane : {m_chart, m_data})
        pane->setGeometry(0, m_toolbar->height(), width(), std::max(0, height() - m_toolbar->height()));
    m_toolbar->resize(width(), m_toolbar->height());
}

void frmPrintPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPreviews();
}

void frmPrintPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        layoutPreviews();
}

void frmPrintPreview::closeEvent(QCloseEvent *event)
{
    // Lets go of the grid at once, so a paint that comes before the window is destroyed no longer
    // draws from it.
    m_grid = nullptr;
    General::WriteFormDefaults(this, QStringLiteral("PrintPreview"), QStringLiteral("FormSize"));
    QWidget::closeEvent(event);
}
