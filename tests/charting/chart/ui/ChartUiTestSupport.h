/*
 * Sets up tests of the grid-paper window over a real database file and answers the modal message
 * boxes they raise. SetUp creates the database before it installs the store that is given the same
 * path, and TearDown takes back the presenter, the cache, the store and the locale, which are
 * process-wide and would otherwise reach the next test. answerMessageBox must be called before the
 * action that raises the box, because that action does not return until the box is closed.
 */
#pragma once

#include "charting/chart/BoxScaleMessages.h"
#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/JetBoxScaleStore.h"
#include "charting/core/Dialog.h"
#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "charting/database/DBUpdates.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

// A fresh program database from the upgrade chain, the box scale's store over it, the shipped
// language table and a recorder for the box scale's messages.
class ChartUiFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        path = env.programDir() + QStringLiteral("/") + DBSchema::DatabaseFileName;
        QString error;
        ASSERT_TRUE(DBUpdates::CreateDatabase(path, &error)) << error.toStdString();
        BoxScaleStore::setCurrent(std::make_shared<JetBoxScaleStore>(path));
        GridPaper::ResetCache();
        GridPaper::gbGridPaperChanged = false;
        QString code = QStringLiteral("0409");
        ASSERT_TRUE(Language::InitialiseLanguage(QStringLiteral(CORVANE_SOURCE_DIR "/resources"), code));
        BoxScaleMessages::setPresenter([this](const BoxScaleMessages::Message &m) { messages << m.title; });
        Dialog::DontShowMessageAgain(QString::fromUtf16(Dialog::kEditGridPaper));
    }
    void TearDown() override
    {
        // The presenter holds a pointer to this fixture, so it is taken out while the fixture
        // still exists.
        BoxScaleMessages::setPresenter({});
        GridPaper::ResetCache();
        BoxScaleStore::setCurrent({});
        QLocale::setDefault(QLocale::c());
    }

    TestEnvironment env;
    QString path;
    QStringList messages;
};

// Answers the next message box with the button, once it is up, and records its text.
inline void answerMessageBox(QMessageBox::StandardButton button, QString *shown = nullptr)
{
    // The timer belongs to the application and outlives this call, so `shown` must stay valid
    // until the box has been answered.
    auto *timer = new QTimer(qApp);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, button, shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A box without the wanted button is left alone and the timer keeps firing. Two answers
        // can therefore wait side by side, each for its own box.
        if (!box || !box->isVisible() || !box->button(button))
            return;
        // Stopped before the click, because the click may raise another box whose event loop would
        // fire this timer again.
        timer->stop();
        timer->deleteLater();
        if (shown)
            *shown = box->windowTitle() + u'|' + box->text();
        box->button(button)->click();
    });
    timer->start();
}
