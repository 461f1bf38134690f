#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const char programVar[] = "CORVANE_PROGRAM_DIR";
const char tickhaulVar[] = "TICKHAUL_PROGRAM_DIR";
const char configVar[] = "XDG_CONFIG_HOME";

} // namespace

TestEnvironment::TestEnvironment()
    : m_oldProgramDir(qgetenv(programVar))
    , m_oldTickhaulDir(qgetenv(tickhaulVar))
    , m_oldConfig(qgetenv(configVar))
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("program"));
    root.mkpath(QStringLiteral("tickhaul"));
    root.mkpath(QStringLiteral("config"));
    qputenv(programVar, programDir().toUtf8());
    qputenv(tickhaulVar, tickhaulDir().toUtf8());
    qputenv(configVar, configDir().toUtf8());
    setSettingsPath(configDir());
}

TestEnvironment::~TestEnvironment()
{
    auto restore = [](const char *name, const QByteArray &old) {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    };
    restore(programVar, m_oldProgramDir);
    restore(tickhaulVar, m_oldTickhaulDir);
    restore(configVar, m_oldConfig);
    // The settings path goes back to the one the variable gives (the default one when it is
    // unset): settings written after this object (a file dialog's last folder) must not make the
    // removed folder again.
    setSettingsPath(m_oldConfig.isNull() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                         : QString::fromLocal8Bit(m_oldConfig));
}

void TestEnvironment::setSettingsPath(const QString &folder)
{
    // The file dialog keeps its settings (QtProject.conf) in the native format, whose path is set
    // apart from the one of the programs' own files; both are first taken from the variable the
    // first time settings are read, and kept.
    for (const QSettings::Format format : {QSettings::IniFormat, QSettings::NativeFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

QString TestEnvironment::programDir() const
{
    return m_dir.filePath(QStringLiteral("program"));
}

QString TestEnvironment::tickhaulDir() const
{
    return m_dir.filePath(QStringLiteral("tickhaul"));
}

QString TestEnvironment::configDir() const
{
    return m_dir.filePath(QStringLiteral("config"));
}

QString TestEnvironment::dataFile(const QString &name)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("CORVANE_TEST_DATA"));
    return QDir(folder.isEmpty() ? QStringLiteral("data") : folder).filePath(name);
}

void TestEnvironment::enterSourceFolder()
{
    // The build mirrors the source tree: tests/x/y/y_tests is built from tests/x/y.
    const QString built = QDir(QStringLiteral(CORVANE_BINARY_DIR)).relativeFilePath(QCoreApplication::applicationDirPath());
    if (built.startsWith(QStringLiteral("..")))
        return;
    const QString source = QDir(QStringLiteral(CORVANE_SOURCE_DIR)).filePath(built);
    if (QFileInfo(source).isDir())
        QDir::setCurrent(source);
}

QString TestEnvironment::resourceFile(const QString &name)
{
    return QDir(QString::fromLocal8Bit(qgetenv("CORVANE_RESOURCES"))).filePath(name);
}
