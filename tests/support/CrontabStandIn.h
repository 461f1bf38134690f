#pragma once

#include <QFile>
#include <QString>

// A crontab command in the test's folder that keeps the table in the file "table" beside it:
// "-l" lists it (empty when there is none yet), anything else replaces it with what it reads.
// The command's path.
inline QString WriteCrontabStandIn(const QString &folder)
{
    const QString path = folder + QStringLiteral("/crontab");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return path;
    script.write(QStringLiteral("#!/bin/sh\ntable='%1/table'\nif [ \"$1\" = -l ]; then cat \"$table\" 2>/dev/null; "
                                "exit 0; fi\ncat > \"$table\"\n")
                     .arg(folder)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
