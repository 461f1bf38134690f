#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

// This test program run again as another process, for one of its tests alone, with a value in its
// environment that tells that run what to do: it speaks on its standard output and waits on its
// standard input, whose close lets it go on to its end.
class SecondTestProcess
{
public:
    // Where the other process makes its temporary folders: in the temporary folder of the
    // test's, or in a folder of this object's that goes once the process has ended, for a
    // process the test may kill (which cannot remove its own).
    enum class Temporary { Shared, Own };

    // With the variables of its environment given (each a name and its value) set.
    SecondTestProcess(const QList<std::pair<QString, QString>> &variables, const QString &test,
                      Temporary temporary = Temporary::Shared)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : variables)
            environment.insert(name, value);
        // Its own results would overwrite the running program's.
        environment.remove(QStringLiteral("GTEST_OUTPUT"));
        if (temporary == Temporary::Own) {
            m_temporary = std::make_unique<QTemporaryDir>();
            environment.insert(QStringLiteral("TMPDIR"), m_temporary->path());
        }
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    }
    SecondTestProcess(const char *variable, const QString &value, const QString &test,
                      Temporary temporary = Temporary::Shared)
        : SecondTestProcess({{QString::fromLatin1(variable), value}}, test, temporary)
    {
    }
    // For the running test.
    explicit SecondTestProcess(const char *variable, const QString &value, Temporary temporary = Temporary::Shared)
        : SecondTestProcess(variable, value, runningTest(), temporary)
    {
    }
    ~SecondTestProcess() { end(); }
    SecondTestProcess(const SecondTestProcess &) = delete;
    SecondTestProcess &operator=(const SecondTestProcess &) = delete;

    // Waits until the other process has said the text, or has ended; whether it said it.
    bool waitToSay(const QByteArray &text)
    {
        const QDeadlineTimer deadline(120000);
        while (!m_said.contains(text) && m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            m_process.waitForReadyRead(1000);
            m_said += m_process.readAllStandardOutput();
        }
        return m_said.contains(text);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    // Everything it said, its errors after, for a failure's message.
    QString said() { return QString::fromLocal8Bit(m_said + m_process.readAllStandardError()); }
    QByteArray output() const { return m_said; }
    // Whether a line of what it said reads exactly the text.
    bool saidLine(const QByteArray &line) const { return m_said.split('\n').contains(line); }
    // How the programs name it as the holder of a file: this test program, in another process.
    QString holderNamed() const
    {
        return QStringLiteral("is in use by process %1 (%2)")
            .arg(QString::number(pid()), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }

    // Closes its input and waits for its end; whether it ended by itself (else it is killed). What
    // it said last is taken in also where it ended before: the event loop that saw it end (a
    // window's, meanwhile) leaves its last words unread.
    bool end(int waitMs = 120000)
    {
        bool ended = true;
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            ended = m_process.waitForFinished(waitMs);
            if (!ended)
                kill();
        }
        m_said += m_process.readAllStandardOutput();
        return ended;
    }
    // Kills it where it stands, as a program is stopped half-way, and waits for its end.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
        m_said += m_process.readAllStandardOutput();
    }
    // Whether it ended by itself, with the exit code 0.
    bool endedWell() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

    // The gtest name of the test that runs now, as --gtest_filter takes it.
    static QString runningTest()
    {
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        return QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    }

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
    QProcess m_process;
    QByteArray m_said;
};
