#pragma once

#include "downloader/quotefiles/TestResultRows.h"

#include <QList>

class QWidget;

// The gap-filling download that the test results start: the shell's server choice and the
// download window of the engine, reached through this seam.
class GapFillRunner
{
public:
    virtual ~GapFillRunner() = default;

    // Asks for the quote server and stores the choice; false when the user cancels.
    virtual bool SelectServer(QWidget *parent) = 0;
    // Runs one modal gap-filling download of the lists that closes when it ends.
    virtual void RunGapFill(QWidget *parent, const QList<GapFillList> &lists) = 0;
};
