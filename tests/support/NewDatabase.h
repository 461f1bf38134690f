#pragma once

#include <QString>

// The database a new installation gets, laid out by the upgrade chain once per test run; each
// fixture works on its own copy of the file.
class NewDatabase
{
public:
    // The laid-out file; empty (and a test failure added) when the upgrade chain failed.
    static const QString &templatePath();
    // Copies the laid-out file to target and makes the copy writable; false when it cannot.
    static bool copyTo(const QString &target);
};
