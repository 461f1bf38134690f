#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the per-user settings and both program folders at a fresh temporary folder for the
// life of the object, so tests never touch the real ones.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString path() const { return m_dir.path(); }
    QString programDir() const;   // what CORVANE_PROGRAM_DIR points at
    QString tickhaulDir() const;  // what TICKHAUL_PROGRAM_DIR points at
    QString configDir() const;    // what XDG_CONFIG_HOME points at

    // A file of the test folder's data/: $CORVANE_TEST_DATA, else data/ of the folder the test runs
    // in (its source folder: CTest starts it there, and enterSourceFolder() does for a run by hand).
    static QString dataFile(const QString &name);
    // Makes the test program's source folder the working folder, as CTest sets it, so that a
    // program run by hand from any folder finds what its tests read relative to it.
    static void enterSourceFolder();
    // A file of the shipped resources/ folder.
    static QString resourceFile(const QString &name);

private:
    static void setSettingsPath(const QString &folder);

    QTemporaryDir m_dir;
    QByteArray m_oldProgramDir, m_oldTickhaulDir, m_oldConfig;
};
