#include "tests/support/WholeRunEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>


namespace {

// Set for the processes a test program starts: they keep the folders their parent gave them.
const char runVar[] = "CORVANE_TEST_RUN_DIR";
const char dataVar[] = "XDG_DATA_HOME";
const char stateVar[] = "XDG_STATE_HOME";
const char cacheVar[] = "XDG_CACHE_HOME";

// The folders a test may have written into; caches (the fonts') stay for the run.
const char *const written[] = {"program", "tickhaul", "config", "data", "state"};

void restore(const char *name, const QByteArray &old)
{
    if (old.isNull())
        qunsetenv(name);
    else
        qputenv(name, old);
}

} // namespace

class WholeRunEnvironment::Sweep : public ::testing::EmptyTestEventListener
{
public:
    explicit Sweep(QString root) : m_root(std::move(root)) {}

    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        QStringList left;
        const QDir root(m_root);
        for (const char *name : written) {
            const QString folder = root.filePath(QString::fromLatin1(name));
            QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (files.hasNext())
                left << root.relativeFilePath(files.next());
            if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                QDir(folder).removeRecursively();
                root.mkpath(QString::fromLatin1(name));
            }
        }
        // A failure of the test itself, reported before its verdict is printed, so that a test
        // that relies on the sweep is mended rather than passed.
        if (!left.isEmpty())
            ADD_FAILURE() << test.test_suite_name() << '.' << test.name()
                          << " wrote outside a TestEnvironment of its own (removed): "
                          << left.join(QStringLiteral(", ")).toStdString();
    }

private:
    QString m_root;
};

WholeRunEnvironment::WholeRunEnvironment()
{
    if (qEnvironmentVariableIsSet(runVar))
        return;
    m_env.emplace();
    const QDir root(m_env->path());
    for (const char *name : {"data", "state", "cache"})
        root.mkpath(QString::fromLatin1(name));
    m_oldData = qgetenv(dataVar);
    m_oldState = qgetenv(stateVar);
    m_oldCache = qgetenv(cacheVar);
    qputenv(dataVar, QFile::encodeName(root.filePath(QStringLiteral("data"))));
    qputenv(stateVar, QFile::encodeName(root.filePath(QStringLiteral("state"))));
    qputenv(cacheVar, QFile::encodeName(root.filePath(QStringLiteral("cache"))));
    qputenv(runVar, QFile::encodeName(root.path()));
    m_sweep = new Sweep(root.path());
    ::testing::UnitTest::GetInstance()->listeners().Append(m_sweep);
}

WholeRunEnvironment::~WholeRunEnvironment()
{
    if (!m_env)
        return;
    delete ::testing::UnitTest::GetInstance()->listeners().Release(m_sweep);
    qunsetenv(runVar);
    restore(dataVar, m_oldData);
    restore(stateVar, m_oldState);
    restore(cacheVar, m_oldCache);
}
