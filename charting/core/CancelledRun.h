#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// What a run that its user cancelled says of itself, so that what it left is not taken for the
// work of a finished run: its own words for a cancelled run, how many of its items it worked,
// and what it wrote before the Cancel. Every run with a progress window tells it the same way.
struct CancelledRun
{
    CancelledRun() = default;
    // A run of charts: how many of them it worked.
    CancelledRun(QString abortedText, qsizetype doneCount, qsizetype totalCount)
        : aborted(std::move(abortedText)), done(doneCount), total(totalCount)
    {
    }
    // A run that writes what it finished: what it wrote, and that it wrote nothing where so.
    CancelledRun(QString abortedText, QStringList writtenNames)
        : aborted(std::move(abortedText)), writes(true), written(std::move(writtenNames))
    {
    }

    QString aborted;             // the run's own words, as "Operation Aborted" or "Export Aborted!"
    qsizetype done = 0;          // charts worked before the Cancel
    qsizetype total = 0;         // charts the run had; 0 tells no count
    bool writes = false;         // a run that writes what it finished: it names what it wrote, or nothing
    QStringList written;         // files or portfolios written before the Cancel, in order

    // The whole account in sentences, as the run's message and a report's closing line show it.
    QString text() const;
};
