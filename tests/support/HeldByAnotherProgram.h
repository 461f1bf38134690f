#pragma once

#include "platform/metastock/MetaStockFile.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <cstdio>
#include <memory>

// Another program that holds one MetaStock file locked, as the downloader does while it changes
// it: the test program started again in its holding test (see holdAsAsked), which locks the file
// named in its environment until its input closes. Lets the file go when it ends.
class HeldByAnotherProgram
{
public:
    static constexpr char Variable[] = "CORVANE_TEST_HELD_FILE";

    // holdingTest: the gtest name of the program's test that calls holdAsAsked.
    HeldByAnotherProgram(const QString &path, const QString &holdingTest)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(Variable), path);
        // Its own results would overwrite the running program's.
        environment.remove(QStringLiteral("GTEST_OUTPUT"));
        m_program.setProcessEnvironment(environment);
        m_program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + holdingTest});
        if (!m_program.waitForStarted(120000))
            return;
        while (!m_said.contains(Holding) && m_program.state() == QProcess::Running) {
            m_program.waitForReadyRead(1000);
            m_said += m_program.readAllStandardOutput();
        }
    }
    ~HeldByAnotherProgram() { release(); }
    HeldByAnotherProgram(const HeldByAnotherProgram &) = delete;
    HeldByAnotherProgram &operator=(const HeldByAnotherProgram &) = delete;

    // Whether the other program got the file's lock and holds it now.
    bool holds() const { return m_said.contains(Holding) && m_program.state() == QProcess::Running; }
    // What the other program said, for a failure's message.
    QString said() const { return QString::fromLocal8Bit(m_said + m_program.readAllStandardError()); }

    // The other program lets the file go and ends.
    void release()
    {
        if (m_program.state() == QProcess::NotRunning)
            return;
        m_program.closeWriteChannel();
        if (!m_program.waitForFinished(60000)) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }

    // In the holding test: when this program was started to hold a file, locks it, says so and
    // holds it until the input closes, then answers true; false in any other run.
    static bool holdAsAsked()
    {
        const QString path = qEnvironmentVariable(Variable);
        if (path.isEmpty())
            return false;
        MetaStockFile file;
        if (file.Open(path, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive) == 0) {
            std::fputs(Holding, stdout);
            std::fflush(stdout);
            while (std::fgetc(stdin) != EOF) {
            }
        }
        return true;
    }

private:
    static constexpr char Holding[] = "holding the file\n";

    mutable QProcess m_program;
    QByteArray m_said;
};
