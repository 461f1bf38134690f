// Lays out the database that the installation ships: the first schema brought forward by the
// upgrade chain, exactly as an old database is upgraded at start-up.
#include "charting/database/DBUpdates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_initial_database <output CVN.mdb>\n");
        return 2;
    }
    // The upgrade steps read and write per-user settings: keep the builder's own untouched.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", scratch.path().toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());

    const QString output = args.at(1);
    const QString building = QDir(scratch.path()).filePath(QStringLiteral("CVN.mdb"));
    QString error;
    if (!DBUpdates::CreateDatabase(building, &error)) {
        std::fprintf(stderr, "make_initial_database: %s\n", qPrintable(error));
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
