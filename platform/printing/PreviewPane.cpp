#include "platform/printing/PreviewPane.h"

#include <QPrinter>
#include <QVBoxLayout>

PreviewPane::PreviewPane(QPrinter *printer, QWidget *parent)
    : QWidget(parent)
{
    if (!printer) {
        m_ownPrinter = std::make_unique<QPrinter>();
        printer = m_ownPrinter.get();
    }
    m_printer = printer;
    m_widget = new QPrintPreviewWidget(m_printer, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_widget);
    connect(m_widget, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *p) {
        if (m_handler)
            m_handler(p);
    });
    // The widget follows the user's scrolling; a change of its page is reported as ours.
    connect(m_widget, &QPrintPreviewWidget::previewChanged, this, [this] {
        if (m_moving)
            return;
        const int page = m_widget->currentPage();
        if (page >= 1 && page != m_current) {
            m_current = page;
            Q_EMIT pageChanged(page);
        }
    });
}

PreviewPane::~PreviewPane() = default;

void PreviewPane::setPaintHandler(std::function<void(QPrinter *)> handler)
{
    m_handler = std::move(handler);
    refresh();
}

void PreviewPane::refresh()
{
    m_moving = true;
    m_widget->updatePreview();
    if (m_current > m_widget->pageCount() && m_widget->pageCount() >= 1)
        m_current = 1;
    // The widget keeps to its last page where there are fewer: it shows the page we say it is on.
    m_widget->setCurrentPage(m_current);
    m_moving = false;
}

int PreviewPane::pageCount() const
{
    return m_widget->pageCount();
}

void PreviewPane::setCurrentPage(int page)
{
    if (page < 1)
        page = 1;
    const bool changed = page != m_current;
    m_current = page;
    m_moving = true;
    m_widget->setCurrentPage(page);
    m_moving = false;
    if (changed)
        Q_EMIT pageChanged(page);
}

void PreviewPane::setZoomPercent(double percent)
{
    m_zoomPercent = percent;
    applyView();
}

void PreviewPane::setView(View view)
{
    m_view = view;
    applyView();
}

void PreviewPane::applyView()
{
    // The widget's own page in a facing view is the pair's; ours stays what was set.
    m_moving = true;
    switch (m_view) {
    case View::WholePage:
        m_widget->setViewMode(QPrintPreviewWidget::SinglePageView);
        m_widget->fitInView();
        break;
    case View::Percentage:
        m_widget->setViewMode(QPrintPreviewWidget::SinglePageView);
        m_widget->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_widget->setZoomFactor(m_zoomPercent / 100.0);
        break;
    case View::SeveralPages:
        m_widget->setViewMode(QPrintPreviewWidget::FacingPagesView);
        m_widget->fitInView();
        break;
    }
    m_widget->setCurrentPage(m_current);
    m_moving = false;
}
