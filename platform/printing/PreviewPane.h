#pragma once

#include <QPrintPreviewWidget>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;

// The preview of printed pages on screen: pages drawn by a paint handler onto a printer, shown
// whole, at a percentage or several at once, with a current page that can be set and that
// reports its changes.
class PreviewPane : public QWidget
{
    Q_OBJECT

public:
    enum class View { WholePage, Percentage, SeveralPages };

    // printer: the printer whose page layout the pages take (not owned; a private one when none).
    explicit PreviewPane(QPrinter *printer = nullptr, QWidget *parent = nullptr);
    ~PreviewPane() override;

    // Draws every page onto the printer; called again whenever the preview is refreshed.
    void setPaintHandler(std::function<void(QPrinter *)> handler);
    void refresh();

    int pageCount() const;
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    // Pages on the screen at once: 2 in the two-page view, else 1.
    int pagesShown() const { return m_view == View::SeveralPages ? m_pagesAcross : 1; }

    View view() const { return m_view; }
    double zoomPercent() const { return m_zoomPercent; }
    void setZoomPercent(double percent);
    void setView(View view);
    void setPagesAcross(int across) { m_pagesAcross = across; }

    QPrinter *printer() const { return m_printer; }
    QPrintPreviewWidget *widget() const { return m_widget; }

Q_SIGNALS:
    void pageChanged(int page);

private:
    void applyView();

    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter *m_printer = nullptr;
    QPrintPreviewWidget *m_widget = nullptr;
    std::function<void(QPrinter *)> m_handler;
    View m_view = View::WholePage;
    double m_zoomPercent = 100;
    int m_pagesAcross = 2;
    int m_current = 1;
    bool m_moving = false;   // our own page or view change under way
};
