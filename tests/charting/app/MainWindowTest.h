#pragma once

#include "charting/app/AppStart.h"
#include "charting/app/frmMDI.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/database/DBUpdates.h"
#include "charting/windows/ShellHooks.h"
#include "tests/charting/app/MainWindowStart.h"
#include "tests/charting/app/RecordingPresenter.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <memory>

// The main window on a fresh program folder (the shipped language table, an empty database),
// its fatal ends and error boxes caught, driven from its menus by the tests deriving from it.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = frmMDI::hooks();
        frmMDI::hooks().fatalMessage = [](const QString &, const QString &) {};
        frmMDI::hooks().endProcess = [](int) {};
        frmMDI::hooks().presenter = &presenter;
        QDir().mkpath(env.programDir());
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/resources/Language.txt"),
                                QDir(env.programDir()).filePath(QStringLiteral("Language.txt"))));
        ASSERT_TRUE(DBUpdates::CreateDatabase(databasePath()));
        CorvaneGen::gbAbort = false;
    }
    void TearDown() override
    {
        if (window)
            window->ExitApplication();
        window.reset();
        frmMDI::hooks() = m_saved;
        AppStart::reset();
        // The chart a price-data run named for the chart window belongs to that program run.
        WindowsShell::setViewChartId(0);
        Language::unload();
    }

    QString databasePath() const { return QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb")); }
    void start(const QString &commandLine = QString())
    {
        window = std::make_unique<frmMDI>();
        ASSERT_TRUE(window->Load(env.programDir(), commandLine));
        window->resize(1200, 800);
        ASSERT_TRUE(showAndStart(*window));
    }
    // The open child window of the class; nullptr when there is none.
    template <typename Window>
    Window *child() const
    {
        return openChildWindow<Window>(*window);
    }

    // Child-window frames still in the window area once deleted windows are gone, but
    // without their window: left behind by a window that closed only itself.
    int emptyFrames() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int empty = 0;
        for (QMdiSubWindow *sub : window->mdiArea()->subWindowList())
            empty += sub->widget() == nullptr || sub->widget()->isHidden();
        return empty;
    }

    TestEnvironment env;
    RecordingPresenter presenter;
    std::unique_ptr<frmMDI> window;

private:
    frmMDI::Hooks m_saved;
};
