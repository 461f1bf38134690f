/*
 * Lets tests of the core code run without a user, a real clock or a real program folder.
 * CoreFixture installs process-wide settings and a presenter that answers from a script, so errors
 * raised by the code under test end up in lists a test can read. The destructor takes the settings
 * back, which means that two fixtures must not be alive at once. No language table is loaded until
 * a test asks for one with loadTable or loadShippedTable.
 */
#pragma once

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/LanguageTable.h"
#include "charting/core/LogFile.h"
#include "charting/core/clsApplicationState.h"
#include "tests/support/TestEnvironment.h"
#include "platform/runtime/Clock.h"

#include <QFile>
#include <QLocale>

#include <deque>
#include <vector>

// Answers the error window's questions from a script and records what was shown.
class ScriptedPresenter : public ErrorPresenter
{
public:
    // Used from the front, one for each question. Once the script is empty, further questions are
    // answered with Ignore.
    std::deque<ErrorAction> answers;
    std::vector<QString> asked;
    std::vector<QString> boxes;
    int exits = 0;

    ErrorAction askUser(int number, const QString &, int line, const QString &location) override
    {
        asked.push_back(location + u'#' + QString::number(number) + u'@' + QString::number(line));
        const ErrorAction a = answers.empty() ? ErrorAction::Ignore : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return a;
    }
    void showOutOfMemory(const QString &title, const QString &text) override
    {
        // Shares its list with showMessage, in the order of the calls, so the two kinds can be
        // told apart by their text alone.
        boxes.push_back(title + u'|' + text);
    }
    void showMessage(const QString &title, const QString &text) override
    {
        boxes.push_back(title + u'|' + text);
    }
    // Counts the request and returns, so the test goes on running after it.
    void exitApplication() override { ++exits; }
};

// A program folder with the log in it, a fixed clock, the US locale and version 4.0.108, and
// a scripted presenter installed; all undone afterwards.
class CoreFixture
{
public:
    CoreFixture()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::setFixed(QDateTime(QDate(2008, 3, 12), QTime(5, 0, 7)));
        LogFile::setLogFolder(env.programDir() + u'/');
        Errors::SetVersion(QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("108"));
        Errors::setPresenter(&presenter);
        clsApplicationState::current().Clear();
    }
    ~CoreFixture()
    {
        // The presenter is a member of this fixture, so the pointer to it is cleared before the
        // members are destroyed.
        Errors::setPresenter(nullptr);
        Errors::SetVersion({}, {}, {});
        LogFile::setLogFolder({});
        Clock::setFixed(std::nullopt);
        clsApplicationState::current().Clear();
        QLocale::setDefault(QLocale::c());
        Language::unload();
    }

    // Writes Language.txt into the program folder and loads it with the code.
    bool loadTable(const QList<QStringList> &lines, QString code = QStringLiteral("0409"))
    {
        QFile file(env.programDir() + QStringLiteral("/Language.txt"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The lines go through the table's own encoder, so a test gives plain texts and needs no
        // knowledge of the file's format.
        file.write(LanguageTable::encode(lines));
        file.close();
        return Language::InitialiseLanguage(env.programDir(), code);
    }

    // Loads the shipped table of the source tree.
    bool loadShippedTable()
    {
        const QString target = env.programDir() + QStringLiteral("/Language.txt");
        // QFile::copy does not overwrite, so a table left by loadTable has to go first.
        QFile::remove(target);
        if (!QFile::copy(QString::fromUtf8(CORVANE_SOURCE_DIR) + QStringLiteral("/resources/Language.txt"), target))
            return false;
        QString code = QStringLiteral("0409");
        return Language::InitialiseLanguage(env.programDir(), code);
    }

    // Returns the log as raw bytes. A log that is missing or cannot be opened gives an empty
    // array, just as an empty log does.
    QByteArray logBytes() const
    {
        QFile f(LogFile::LogFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestEnvironment env;
    ScriptedPresenter presenter;
};
