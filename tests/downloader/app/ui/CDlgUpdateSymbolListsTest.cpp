#include "downloader/app/ui/CDlgUpdateSymbolLists.h"

#include "downloader/app/CSymbolList.h"
#include "downloader/app/SymbolListUpdate.h"
#include "downloader/app/ui/CDlgApplyChanges.h"
#include "downloader/base/TickhaulProfile.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhileWorking.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// The maker's server, holding its answer back until the test lets it go.
class HeldServer
{
public:
    explicit HeldServer(QByteArray answer)
        : m_server([this, answer](const QString &) -> QByteArray {
              std::unique_lock lock(m_mutex);
              ++m_asked;
              m_released.wait(lock, [this] { return m_free; });
              return answer;
          })
    {
    }
    ~HeldServer() { release(); }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_released.notify_all();
    }
    bool asked()
    {
        std::lock_guard lock(m_mutex);
        return m_asked > 0;
    }
    int askedCount()
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    QString base() const { return m_server.base(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
    int m_asked = 0;
    LoopbackServer m_server;
};

// The server's answer for every list: Apple alone.
const QByteArray AppleList = "Tickhaul V7.1\r\n1\r\nServerFolder\r\nYahoo USA\r\n0\r\n0\r\nReserved\r\nReserved\r\n\r\n"
                             "0\r\nReserved\r\nApple\r\nAAPL\r\nAAPL\r\n";
const QString Section = QStringLiteral("UpdateSymbolList");

// The standard lists below the root, the first count of them ticked.
void tickLists(const QString &root, int count)
{
    TickhaulProfile::WriteProfileString(Section, QStringLiteral("m_strRootDir"), root);
    for (int i = 0; i < count; ++i)
        TickhaulProfile::WriteProfileInt(Section, QString::number(i), 1);
}

// Escape while the update waits for the server: the run stops at its next safe point and the
// dialog closes then; the window thread never waits for the worker, which would hang for good
// once the worker asks for the confirmation of a change.
TEST(CDlgUpdateSymbolListsTest, EscapeDuringARunStopsItAndClosesWithoutWaitingForTheWorker)
{
    TestEnvironment env;
    const SymbolListUpdate::StandardList first = SymbolListUpdate::StandardLists().first();
    const QString root = QDir(env.path()).filePath(QStringLiteral("lists"));
    const QString listPath = root + u'/' + first.country + u'/' + first.name + QStringLiteral(".tkh");
    {
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(QDir(env.path()).filePath(QStringLiteral("ms")));
        list.m_arrNames << QStringLiteral("IBM");
        list.m_arrSymbols << QStringLiteral("IBM");
        list.m_arrDownloadSymbols << QStringLiteral("IBM");
        QDir().mkpath(QFileInfo(listPath).path());
        ASSERT_TRUE(list.Write(listPath));
    }
    tickLists(root, 1);
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bConfirmChanges"), 1);
    // A changed list: the worker asks before it applies it.
    HeldServer server(AppleList);

    int asked = 0;
    auto dialog = std::make_unique<CDlgUpdateSymbolLists>(server.base());
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    QPushButton *update = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("&Update lists"))
            update = button;
    ASSERT_NE(update, nullptr);
    QTest::mouseClick(update, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.asked(); }, 10000));

    // A question that reaches the window thread anyway is answered Yes.
    QTimer answerer;
    answerer.setInterval(0);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto *changes = qobject_cast<CDlgApplyChanges *>(QApplication::activeModalWidget())) {
            ++asked;
            changes->accept();
        }
    });
    answerer.start();

    dialog->activateWindow();
    QWidget *focus = dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays while its worker runs";
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Running() && !dialog->isVisible(); }, 20000));
    EXPECT_EQ(asked, 0) << "a stopped run applies no change and asks nothing";
    TickhaulApp::CSymbolList kept;
    ASSERT_TRUE(kept.Read(listPath, true, false));
    EXPECT_EQ(kept.m_arrSymbols, QStringList{QStringLiteral("IBM")});
    dialog.reset();
}

// The user stops a run of two lists while the first is fetched, by the update dialog's close
// box or by the inspection window's Cancel, Escape or close box: the run stops after the first
// list. The dialog's close box closes the dialog then; the inspection window's ways are its
// Cancel, so the window stays, and its button reads Close at the run's end.
TEST(CDlgUpdateSymbolListsTest, TheCloseBoxAndEscapeDuringARunStopItAfterTheCurrentList)
{
    BusyGuard::install();
    enum class Way { DialogCloseBox, InspectionCloseBox, InspectionEscape, InspectionCancel };
    const struct { const char *name; Way way; } cases[] = {{"the dialog's close box", Way::DialogCloseBox},
                                                          {"the inspection window's close box", Way::InspectionCloseBox},
                                                          {"Escape in the inspection window", Way::InspectionEscape},
                                                          {"the inspection window's Cancel", Way::InspectionCancel}};
    for (const auto &step : cases) {
        SCOPED_TRACE(step.name);
        TestEnvironment env;
        const QString root = QDir(env.path()).filePath(QStringLiteral("lists"));
        tickLists(root, 2);
        HeldServer server(AppleList);

        CDlgUpdateSymbolLists dialog(server.base());
        QWidget *inspect = dialog.inspection()->window();
        bool stayedWhileRunning = false;
        bool inspectionOpenAtEnd = false;
        QString buttonAtEnd;
        WhileWorking start([&dialog] { return dialog.isVisible(); }, [&dialog] {
            ASSERT_TRUE(userClick(&dialog, QStringLiteral("&Update lists")));
        });
        WhileWorking stop([&server] { return server.asked(); }, [&] {
            switch (step.way) {
            case Way::DialogCloseBox:
                userCloseBox(&dialog);
                break;
            case Way::InspectionCloseBox:
                userCloseBox(inspect);
                break;
            case Way::InspectionEscape:
                QApplication::setActiveWindow(inspect);
                QTest::keyClick(inspect->focusWidget() ? inspect->focusWidget() : inspect, Qt::Key_Escape);
                break;
            case Way::InspectionCancel:
                userClick(dialog.inspectionButton());
                break;
            }
            QCoreApplication::processEvents();
            stayedWhileRunning = dialog.isVisible() && inspect->isVisible();
            server.release();
        });
        // Looked at once the run's end has been handled; then the user closes both windows.
        QObject::connect(&dialog, &CDlgUpdateSymbolLists::runFinished, &dialog, [&] {
            inspectionOpenAtEnd = inspect->isVisible();
            buttonAtEnd = dialog.inspectionButton()->text();
            if (step.way == Way::DialogCloseBox)
                return;
            userClick(dialog.inspectionButton());
            ASSERT_TRUE(userClick(&dialog, QStringLiteral("&Close")));
        }, Qt::QueuedConnection);
        dialog.exec();

        EXPECT_TRUE(stop.done());
        EXPECT_TRUE(stayedWhileRunning) << "both windows stay while the worker runs";
        EXPECT_EQ(server.askedCount(), 1) << "the run stops after the list it was fetching";
        const SymbolListUpdate::StandardList first = SymbolListUpdate::StandardLists().at(0);
        const SymbolListUpdate::StandardList second = SymbolListUpdate::StandardLists().at(1);
        EXPECT_TRUE(QFileInfo::exists(root + u'/' + first.country + u'/' + first.name + QStringLiteral(".tkh")));
        EXPECT_FALSE(QFileInfo::exists(root + u'/' + second.country + u'/' + second.name + QStringLiteral(".tkh")));
        if (step.way != Way::DialogCloseBox) {
            EXPECT_TRUE(inspectionOpenAtEnd) << "the inspection window stays to show the run's end";
            EXPECT_EQ(buttonAtEnd, QStringLiteral("&Close"));
        }
        EXPECT_FALSE(dialog.isVisible());
    }
}

} // namespace
