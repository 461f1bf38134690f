#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <array>
#include <functional>

class QWidget;

// Eight small sizing handles around a target widget, inside the target's parent. Pulling a
// handle resizes the target from the edge or corner it stands for; while the handles show,
// they follow the target on every move and size change, and the owner hears of every size
// change. Nothing here knows what the target is.
class GrabHandles : public QObject
{
public:
    static constexpr int kDefaultSize = 5;   // pixels

    // The handles start hidden; the target must have a parent.
    GrabHandles(QWidget *target, const QColor &colour, int size = kDefaultSize);
    ~GrabHandles() override;
    GrabHandles(const GrabHandles &) = delete;
    GrabHandles &operator=(const GrabHandles &) = delete;

    bool showHandles() const { return m_show; }
    // Showing places the handles on the target's rectangle; setting the present value does nothing.
    void setShowHandles(bool show);
    // Runs after every size change of the target while the handles show.
    void setTargetResized(std::function<void()> resized) { m_resized = std::move(resized); }

    // Handle 0 is the top-left corner, then clockwise: top, top-right, right, bottom-right,
    // bottom, bottom-left, left.
    QWidget *handle(int index) const { return m_handles[size_t(index)]; }
    QWidget *target() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void align();
    void dragTo(const QPoint &global);

    QPointer<QWidget> m_target;
    std::array<QWidget *, 8> m_handles{};
    int m_size;
    bool m_show = false;
    std::function<void()> m_resized;
    int m_dragging = -1;
    QPoint m_pressAt;
    QRect m_startGeometry;
};
