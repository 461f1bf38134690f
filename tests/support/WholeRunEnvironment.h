#pragma once

#include "tests/support/TestEnvironment.h"

#include <QByteArray>

#include <optional>

// The test program's environment for the whole of its run, made by the test mains before the
// application object and gone after it: a test without a TestEnvironment of its own, or a write
// after its own has gone (a file dialog's settings as its window closes), still writes nothing
// under the user's home nor leaves anything in the temporary folder. What a test leaves there is
// removed at its end, so that the next test of the same run starts from nothing, and named in a
// failure of that test. A second process of a test (SecondTestProcess) keeps the environment its parent
// gave it.
class WholeRunEnvironment
{
public:
    WholeRunEnvironment();
    ~WholeRunEnvironment();
    WholeRunEnvironment(const WholeRunEnvironment &) = delete;
    WholeRunEnvironment &operator=(const WholeRunEnvironment &) = delete;

private:
    class Sweep;

    std::optional<TestEnvironment> m_env;
    QByteArray m_oldData, m_oldState, m_oldCache;
    Sweep *m_sweep = nullptr;   // owned by GoogleTest's listeners while installed
};
