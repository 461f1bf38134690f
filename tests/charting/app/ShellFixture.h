#pragma once

#include "charting/app/AppStart.h"
#include "charting/app/frmMDI.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/DBUpdates.h"
#include "tests/charting/app/MainWindowStart.h"
#include "tests/charting/app/RecordingPresenter.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// The shipped table of the resources folder (CTest names it; a direct run finds it in the tree).
inline QString shippedLanguageTable()
{
    const QString named = TestEnvironment::resourceFile(QStringLiteral("Language.txt"));
    if (!qEnvironmentVariableIsEmpty("CORVANE_RESOURCES") && QFile::exists(named))
        return named;
    return QStringLiteral(CORVANE_SOURCE_DIR "/resources/Language.txt");
}

// The sample prices the build lays into the initial database.
inline QString sampleFolder()
{
    return QStringLiteral(CORVANE_SOURCE_DIR "/resources/samples");
}

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = frmMDI::hooks();
        frmMDI::hooks().fatalMessage = [this](const QString &title, const QString &text) {
            fatal.append(title);
            fatal.append(text);
        };
        frmMDI::hooks().endProcess = [this](int code) { ends.append(code); };
        frmMDI::hooks().presenter = &presenter;
        // No test starts a real program: what would start is recorded; a file that cannot run
        // fails as its start would.
        frmMDI::hooks().startProgram = [this](const QString &program) {
            started.append(program);
            return QFileInfo(program).isExecutable();
        };
    }
    void TearDown() override
    {
        frmMDI::hooks() = m_saved;
        AppStart::reset();
        Language::unload();
    }

    QString databasePath() const { return QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb")); }

    // Once per test: a second call keeps what the first laid out.
    void layProgramFolder(bool language = true)
    {
        if (QFile::exists(databasePath()))
            return;
        QDir().mkpath(env.programDir());
        if (language) {
            ASSERT_TRUE(QFile::copy(shippedLanguageTable(),
                                    QDir(env.programDir()).filePath(QStringLiteral("Language.txt"))));
        }
        QString error;
        ASSERT_TRUE(DBUpdates::CreateDatabase(databasePath(), &error)) << error.toStdString();
    }

    // A started main window over a fresh program folder, shown; the start-up screen closed
    // unless asked to stay.
    void start(frmMDI &window, const QString &commandLine = QString(), bool keepStartupScreen = false)
    {
        layProgramFolder();
        ASSERT_TRUE(window.Load(env.programDir(), commandLine));
        window.resize(1100, 760);
        ASSERT_TRUE(showAndStart(window));
        if (!keepStartupScreen)
            closeChildren(window);
    }

    static void closeChildren(frmMDI &window)
    {
        window.mdiArea()->closeAllSubWindows();
        settle();
    }

    // Lets deferred deletions and the menu hand-over after an unload run: each pass waits until a
    // timer started behind what is queued has fired, so what the last pass queued runs in the next.
    static void settle()
    {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QObject marker;
            bool reached = false;
            QTimer::singleShot(0, &marker, [&reached] { reached = true; });
            (void)QTest::qWaitFor([&reached] { return reached; }, 5000);
        }
    }

    // Every line of every file of the program folder.
    QString programFolderText() const
    {
        QString text;
        QDirIterator it(env.programDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    TestEnvironment env;
    RecordingPresenter presenter;
    QStringList fatal;
    QList<int> ends;
    QStringList started;

private:
    frmMDI::Hooks m_saved;
};

class frmMDITest : public ShellFixture
{
};
