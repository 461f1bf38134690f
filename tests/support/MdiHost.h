#pragma once

#include "platform/runtime/ui/ChildActivation.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWidget>

// A window area standing in for the main window when a test drives one child window: the window
// is shown as a sub-window of the area and activated through it, and the area's activation
// reaches the child's activation step as the main window routes it.
class MdiHost
{
public:
    explicit MdiHost(QSize size = {1200, 800})
    {
        m_area.resize(size);
        QObject::connect(&m_area, &QMdiArea::subWindowActivated, &m_area, [](QMdiSubWindow *sub) {
            if (sub && sub->widget())
                runChildActivationStep(sub->widget());
        });
        m_area.show();
        m_area.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_area);
    }
    ~MdiHost()
    {
        // The children belong to the tests that made them; the other window is the host's own.
        for (QMdiSubWindow *sub : m_area.subWindowList())
            if (QWidget *child = sub->widget(); child && child != m_other)
                child->setParent(nullptr);
    }
    MdiHost(const MdiHost &) = delete;
    MdiHost &operator=(const MdiHost &) = delete;

    QMdiArea *area() { return &m_area; }

    // Shows the window in the area at its own size or maximised, which makes it the active child.
    // Its frame stays when it is closed: the window is the test's.
    QMdiSubWindow *show(QWidget *child, bool maximised = false)
    {
        const QSize size = child->size();
        QMdiSubWindow *sub = m_area.addSubWindow(child);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->resize(size + sub->size() - sub->contentsRect().size());
        if (maximised)
            sub->setWindowState(Qt::WindowMaximized);
        child->show();
        sub->show();
        m_area.setActiveSubWindow(sub);
        QCoreApplication::processEvents();
        return sub;
    }
    // Activates the child's sub-window in the area, as a click on it does.
    void activate(QWidget *child)
    {
        m_area.setActiveSubWindow(frameOf(child));
        QCoreApplication::processEvents();
    }
    // The user leaves the child for another window of the area and comes back to it.
    void comeBackTo(QWidget *child)
    {
        if (!m_other) {
            m_other = new QWidget;
            m_area.addSubWindow(m_other)->show();
        }
        m_area.setActiveSubWindow(frameOf(m_other));
        QCoreApplication::processEvents();
        activate(child);
    }
    // Closes the child through its sub-window's close, as its close box does.
    bool close(QWidget *child) { return frameOf(child)->close(); }
    // Sizes the area so that the child, maximised in it, has that size.
    void fitChild(QWidget *child, QSize size)
    {
        for (int pass = 0; pass < 3 && child->size() != size; ++pass) {
            m_area.resize(m_area.size() + size - child->size());
            QCoreApplication::processEvents();
        }
    }

    static QMdiSubWindow *frameOf(QWidget *child) { return qobject_cast<QMdiSubWindow *>(child->parentWidget()); }

private:
    QMdiArea m_area;
    QWidget *m_other = nullptr;
};
