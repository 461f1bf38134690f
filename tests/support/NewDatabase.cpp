/*
 * Runs the upgrade chain on the first request for the template, then serves every copy from that
 * one file.
 */
#include "tests/support/NewDatabase.h"

#include "charting/database/DBSchema.h"
#include "charting/database/DBUpdates.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

const QString &NewDatabase::templatePath()
{
    struct Template
    {
        QTemporaryDir dir;
        QString path;
        QString error;
        Template()
        {
            TestEnvironment env;   // the upgrade steps read and write settings
            path = dir.filePath(DBSchema::DatabaseFileName);
            if (!DBUpdates::CreateDatabase(path, &error))
                path.clear();
        }
    };
    // Initialised on the first call only, so a failed layout is not retried and each later call
    // adds the failure again.
    static const Template made;
    if (made.path.isEmpty())
        ADD_FAILURE() << "cannot lay out the database: " << made.error.toStdString();
    return made.path;
}

bool NewDatabase::copyTo(const QString &target)
{
    // QFile::copy never overwrites, so an existing target gives false.
    if (!QFile::copy(templatePath(), target))
        return false;
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}
