#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

// This test program run again as another process, for one of its tests alone, with a value in its
// environment that tells that run what to do: it speaks on its standard output and waits on its
// standard input, whose close lets it go on to its end.
class SecondTestProcess
{
public:
    SecondTestProcess(const char *variable, const QString &value, const QString &test)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(variable), value);
        // Its own results would overwrite the running program's.
        environment.remove(QStringLiteral("GTEST_OUTPUT"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    }
    // For the running test.
    SecondTestProcess(const char *variable, const QString &value) : SecondTestProcess(variable, value, runningTest()) {}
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

    // Closes its input and waits for its end; whether it ended by itself (else it is killed).
    bool end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.closeWriteChannel();
        const bool ended = m_process.waitForFinished(120000);
        if (!ended) {
            m_process.kill();
            m_process.waitForFinished();
        }
        m_said += m_process.readAllStandardOutput();
        return ended;
    }

    // The gtest name of the test that runs now, as --gtest_filter takes it.
    static QString runningTest()
    {
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        return QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    }

private:
    QProcess m_process;
    QByteArray m_said;
};
