#pragma once

#include "platform/metastock/MetaStockFile.h"
#include "tests/support/SecondTestProcess.h"

#include <QString>

#include <cstdio>

// Another program that holds one MetaStock file locked, as the downloader does while it changes
// it: the test program started again in its holding test (see holdAsAsked), which locks the file
// named in its environment until its input closes. Lets the file go when it ends.
class HeldByAnotherProgram
{
public:
    static constexpr char Variable[] = "CORVANE_TEST_HELD_FILE";

    // holdingTest: the gtest name of the program's test that calls holdAsAsked.
    HeldByAnotherProgram(const QString &path, const QString &holdingTest) : m_program(Variable, path, holdingTest)
    {
        m_program.waitToSay(Holding);
    }

    // Whether the other program got the file's lock and holds it now.
    bool holds() const { return m_program.output().contains(Holding) && m_program.running(); }
    // What the other program said, for a failure's message.
    QString said() { return m_program.said(); }
    // How the programs name it as the holder of the file.
    QString holderNamed() const { return m_program.holderNamed(); }

    // The other program lets the file go and ends.
    void release() { m_program.end(); }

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

    SecondTestProcess m_program;
};
