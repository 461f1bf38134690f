/*
 * Finds the help page for a widget, a context id or a page name and opens it through the desktop.
 * All routes end in ShowPage, which checks the file and reports a failure through the installed
 * reporter or a message box. An application-wide event filter turns a plain F1 key press into the
 * same path, starting at the widget that received the key.
 */
#include "charting/core/ui/HelpViewer.h"

#include "charting/core/HelpTopics.h"
#include "charting/core/Language.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

namespace HelpViewer {

namespace {

Reporter &reporter()
{
    static Reporter report;
    return report;
}

void report(int32_t textId, const QString &path, QWidget *parent)
{
    const QString title = Language::GetString(9801, QStringLiteral("Help Not Available"));
    const QString text = Language::GetMessage(textId, {QDir::toNativeSeparators(path)});
    if (reporter())
        reporter()(title, text);
    else
        QMessageBox::information(parent ? parent : QApplication::activeWindow(), title, text);
}

// F1 reaches this filter only when no shortcut of a window took it first.
class F1Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning false lets an event go on as usual. Objects that are not widgets are passed over,
    // because a key press can reach the native window object before the focused widget. Returning
    // true after F1 keeps the press from travelling on to parent widgets, even when no page
    // opened.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        // Key presses go to the widget that has the focus: its window's topic is the one asked for.
        auto *target = static_cast<QWidget *>(watched);
        ShowFor(target);
        return true;
    }
};

} // namespace

void setReporter(Reporter newReporter)
{
    reporter() = std::move(newReporter);
}

bool ShowPage(const QString &page, QWidget *parent)
{
    const QString file = page.section(u'#', 0, 0);
    const QString anchor = page.section(u'#', 1);
    const QString path = QDir(HelpTopics::folder()).filePath(file);
    // Checked first so that a missing page gets its own message, apart from a desktop that refuses
    // to open it.
    if (!QFileInfo(path).isFile()) {
        report(9802, path, parent);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(path);
    // The anchor is set separately because fromLocalFile would treat a "#" as part of the file
    // name.
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    if (QDesktopServices::openUrl(url))
        return true;
    report(9804, path, parent);
    return false;
}

bool ShowContext(int32_t contextId, QWidget *parent)
{
    const QString page = HelpTopics::pageForContext(contextId);
    return ShowPage(page.isEmpty() ? HelpTopics::contentsPage() : page, parent);
}

QString PageFor(const QWidget *widget)
{
    // At each level an explicit page wins over a context id, and that over the class name. A
    // context id without a page does not end the walk, and a null widget goes straight to the
    // contents.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QString own = w->property(HelpTopics::PageProperty).toString();
        if (!own.isEmpty())
            return own;
        const QVariant context = w->property(HelpTopics::ContextProperty);
        if (context.isValid()) {
            const QString page = HelpTopics::pageForContext(context.toInt());
            if (!page.isEmpty())
                return page;
        }
        const QString page = HelpTopics::pageForWindow(QString::fromLatin1(w->metaObject()->className()));
        if (!page.isEmpty())
            return page;
    }
    return HelpTopics::contentsPage();
}

bool ShowFor(QWidget *widget)
{
    return ShowPage(PageFor(widget), widget ? widget->window() : nullptr);
}

void InstallF1Key()
{
    static F1Filter *filter = nullptr;
    // Later calls do nothing. A call made before the application object exists leaves the pointer
    // null, so a later one can still install the filter.
    if (filter || !qApp)
        return;
    filter = new F1Filter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace HelpViewer
