// Lays out the database that the installation ships: the first schema brought forward by the
// upgrade chain, exactly as an old database is upgraded at start-up, and the sample charts.
#include "charting/core/Errors.h"
#include "charting/database/DBUpdates.h"
#include "charting/dataio/SampleCharts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// A shipped database must be whole: every error the chain reports ends the step (Abort) and
// fails the build, where no presenter would have let it go on.
class FailingPresenter : public ErrorPresenter
{
public:
    int errors = 0;
    ErrorAction askUser(int number, const QString &description, int, const QString &location) override
    {
        ++errors;
        std::fprintf(stderr, "make_initial_database: error %d in %s: %s\n", number, qPrintable(location),
                     qPrintable(description));
        return ErrorAction::Abort;
    }
    void showOutOfMemory(const QString &, const QString &text) override
    {
        ++errors;
        std::fprintf(stderr, "make_initial_database: %s\n", qPrintable(text));
    }
    void exitApplication() override { std::exit(1); }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: make_initial_database <output CVN.mdb> <sample folder>\n");
        return 2;
    }
    // The upgrade steps read and write per-user settings: keep the builder's own untouched.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", scratch.path().toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());

    FailingPresenter presenter;
    Errors::setPresenter(&presenter);

    const QString output = args.at(1);
    const QString building = QDir(scratch.path()).filePath(QStringLiteral("CVN.mdb"));
    QString error;
    if (!DBUpdates::CreateDatabase(building, &error) || presenter.errors > 0
        || !SampleCharts::addSampleCharts(building, args.at(2), &error) || presenter.errors > 0) {
        std::fprintf(stderr, "make_initial_database: %s\n",
                     qPrintable(error.isEmpty() ? QStringLiteral("the upgrade chain reported errors") : error));
        return 1;
    }
    QDir().mkpath(QFileInfo(output).absolutePath());
    QFile::remove(output);
    if (!QFile::copy(building, output)) {
        std::fprintf(stderr, "make_initial_database: cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
