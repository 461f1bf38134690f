/*
 * Chooses the main window's commands through its menus and checks that those on offer have a
 * visible effect, then checks the access keys of the menu bar. The fixture's handlers turn
 * launches, prompts and printing into entries of two lists. The sweep gathers the command ids from
 * one window, then opens a new window for each pair of selection and id, takes snapshots, chooses
 * the command and compares. The handlers point at the test object, so they have to be removed
 * before it goes.
 */
#include "downloader/app/ui/CDlgPortfolio.h"
#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/app/ui/CRecordList.h"
#include "downloader/app/ui/CRecordListPrint.h"
#include "downloader/app/ui/Launcher.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QMenuBar>
#include <QPrinter>
#include <QSettings>
#include <QTimer>

namespace {

// Walks every command of the main window's menus with nothing, a group, a symbol list and a
// security selected.
// A command the user can choose must show itself: a window or message, a changed tree, grid or
// setting, a file or folder prompt, a print, or a recorded launch.
class CDlgPortfolioCommandsTest : public PortfolioFixture
{
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        Launcher::SetHandler([this](const Launcher::Launch &launch) {
            launches << launch.target;
            return true;
        });
        // An empty path stands for a cancelled prompt: the title has been noted by then, which is
        // enough to count as an effect.
        UiPrompts::SetFileHandler([this](QWidget *, const QString &title, const QString &, const QString &, bool) {
            prompts << title;
            return QString();
        });
        UiPrompts::SetFolderHandler([this](const QString &title, QWidget *, const QString &) {
            prompts << title;
            return QString();
        });
        CRecordListPrint::SetPrinterChooser([this](QPrinter &) {
            prompts << u"print"_qs;
            return false;
        });
    }
    void TearDown() override
    {
        Launcher::SetHandler(nullptr);
        UiPrompts::SetFileHandler(nullptr);
        UiPrompts::SetFolderHandler(nullptr);
        CRecordListPrint::SetPrinterChooser(nullptr);
        PortfolioFixture::TearDown();
    }

    // Flattens column 0 to one line per item with a tab for each level, so a group "USA" holding
    // "Dow" gives "USA\n\tDow\n". Changes in other columns or in the selection do not show in it.
    static QString treeText(const QTreeWidget *tree)
    {
        QString text;
        std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *item, int depth) {
            text += QString(depth, u'\t') + item->text(0) + u'\n';
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), 0);
        return text;
    }
    // Takes the raw bytes, so a write to any key shows without naming it. A file that cannot be
    // opened reads as empty, and the first setting ever written then counts as a change.
    QByteArray settingsText() const
    {
        QSettings settings;
        QFile file(settings.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList launches;
    QStringList prompts;
};

TEST_F(CDlgPortfolioCommandsTest, EveryEnabledCommandActs)
{
    // Every modal window that comes up is noted and closed.
    QStringList modals;
    QTimer closer;
    // The timer also fires in the event loop that a modal window runs, so it can close a window
    // that is blocking userChoose.
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&modals] {
        // The progress popup of work that runs is left to the work: closing it cancels the work.
        if (QWidget *modal = QApplication::activeModalWidget();
            modal && modal->isVisible() && !modal->inherits("CDlgSearchingDirs")) {
            modals << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    closer.start();

    const struct { const char *name; QList<int> path; } selections[] = {
        {"nothing", {}}, {"group", {0}}, {"symbol list", {0, 0}}, {"security", {0, 0, 0}}};
    const auto window0 = openWindow();
    const QList<QAction *> actions = window0->findChildren<QAction *>();
    QList<int> ids;
    for (QAction *action : actions) {
        if (action->data().isValid())
            ids << action->data().toInt();
    }
    ASSERT_GE(ids.size(), 47);
    int acted = 0;
    for (const auto &selection : selections) {
        for (int id : std::as_const(ids)) {
            SCOPED_TRACE(testing::Message() << selection.name << " command " << id);
            auto window = openWindow();
            QTreeWidgetItem *item = nullptr;
            // The path {0, 0} takes top-level item 0 and then its child 0. The empty path leaves
            // item null, which clears the current item.
            for (qsizetype i = 0; i < selection.path.size(); ++i)
                item = i == 0 ? window->Tree()->topLevelItem(selection.path.at(0)) : item->child(selection.path.at(i));
            window->Tree()->setCurrentItem(item);
            if (id == CDlgPortfolio::IdDeleteRow || id == CDlgPortfolio::IdInsertRow)
                window->RecordList()->setCurrentItem(window->RecordList()->topLevelItem(0));
            QAction *action = window->Action(id);
            ASSERT_NE(action, nullptr);
            int refills = 0;
            // A grid filled again with the same rows has the same text, so the signal is counted
            // as an effect of its own.
            QObject::connect(window->RecordList(), &CRecordList::dateRangeChanged, [&refills] { ++refills; });
            const QString tree = treeText(window->Tree());
            const QString grid = treeText(window->RecordList());
            const QByteArray settings = settingsText();
            // The lists keep growing through the sweep, so their sizes are compared and not their
            // contents.
            const qsizetype before[] = {modals.size(), messages.size(), launches.size(), prompts.size()};
            const int windowsBefore = QApplication::topLevelWidgets().size();
            // Only what the user can reach from the menus counts.
            if (!userChoose(*window, id))
                continue;
            QApplication::processEvents();
            const bool effect = modals.size() > before[0] || messages.size() > before[1] || launches.size() > before[2]
                || prompts.size() > before[3] || refills > 0 || treeText(window->Tree()) != tree
                || treeText(window->RecordList()) != grid || settingsText() != settings || !window->isVisible()
                || QApplication::topLevelWidgets().size() > windowsBefore;
            EXPECT_TRUE(effect) << action->text().toStdString();
            acted += effect;
            window->m_bPortfolioChanged = false;
            window->RecordList()->m_bRecordsChanged = false;
        }
    }
    // With 47 ids and four selections at least 188 pairs are tried. Refused commands are skipped
    // without a failure, so this floor catches a sweep in which nearly everything was refused.
    EXPECT_GT(acted, 100);
}

// Each menu of the bar answers its own Alt key: two menus with one access key leave the second
// out of reach by the keyboard.
TEST_F(CDlgPortfolioCommandsTest, EachMenuOfTheBarHasItsOwnAccessKey)
{
    std::unique_ptr<CDlgPortfolio> window = openWindow();
    auto *bar = window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(bar, nullptr);
    QMap<QChar, QString> menus;
    for (const QAction *menu : bar->actions()) {
        const QString caption = menu->text();
        const qsizetype at = caption.indexOf(u'&');
        ASSERT_TRUE(at >= 0 && at + 1 < caption.size()) << caption.toStdString();
        // Lower case makes "&File" and "&format" clash on 'f', as they do on the keyboard.
        const QChar key = caption.at(at + 1).toLower();
        EXPECT_FALSE(menus.contains(key)) << caption.toStdString() << " and " << menus.value(key).toStdString();
        menus.insert(key, caption);
    }
}

} // namespace
