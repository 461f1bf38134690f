#pragma once

#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/metastock/MetaStockFile.h"
#include "tests/support/SecondTestProcess.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// A security's data file held by another process, as the downloader holds it while it stores a
// record: this test program run again for the running test alone, which appends a record to the
// security and stops with the file locked, until the test lets it go or ends.
class HeldByAnotherProcess
{
public:
    static constexpr char Variable[] = "CORVANE_TEST_HOLD_METASTOCK";

    // In the second process: appends the record asked for, holding the data file between the
    // record and its count until the first process lets go, and answers true. False in the
    // test's own process.
    static bool HoldWhenAsked()
    {
        const QStringList asked = qEnvironmentVariable(Variable).split(u'\n');
        if (asked.size() != 4)
            return false;
        MetaStockFile::SetStepHook([](MetaStockFile::Step step, const QString &) {
            if (step != MetaStockFile::Step::RecordWritten)
                return;
            std::fputs("held\n", stdout);
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                line[0] = 0;   // the first process ended or let go: either way the writer goes on
        });
        CMetaStockWriter writer;
        int32_t stored = writer.OpenDirectory(asked[0]);
        if (stored == 0)
            stored = writer.FindSecurity(asked[1]);
        if (stored == 0) {
            const float close = asked[3].toFloat();
            stored = writer.AppendRecord(asked[2].toInt(), 0, close, close, close, close, 1000, 0);
        }
        writer.CloseDirectory();
        MetaStockFile::SetStepHook({});
        std::fputs(stored == 0 ? "stored\n" : "not stored\n", stdout);
        std::fflush(stdout);
        return true;
    }

    // Starts the second process on the security of the folder, to append a day's close.
    HeldByAnotherProcess(const QString &folder, const QString &symbol, int date, float close)
        : m_child(Variable, QStringList{folder, symbol, QString::number(date), QString::number(close)}.join(u'\n'))
    {
    }

    // Whether the second process holds the file (waits for it to get there).
    bool Holds() { return m_child.waitToSay("held\n"); }
    qint64 Pid() const { return m_child.pid(); }
    // How the holder is named to the user: this test program in the second process.
    QString Named() const { return m_child.holderNamed(); }
    // Lets the second process store its record and end; whether it stored it.
    bool Release() { return m_child.end() && m_child.saidLine("stored"); }

private:
    SecondTestProcess m_child;
};
