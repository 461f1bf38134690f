#pragma once

#include "platform/runtime/RtError.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

// A file the export writes whole: it is written beside its place and takes that place once
// committed, so an export that fails leaves the file of an earlier one as it was. Its lines
// come as UTF-8 and go to the disk in Windows-1252, as other programs know these files, while
// every line reads back the same from it; a text Windows-1252 cannot hold turns the whole file,
// what it holds so far included, into UTF-8 behind a byte-order mark, as Tickhaul's quote files
// do. The import reads both.
class ExportFile
{
public:
    ExportFile();
    ~ExportFile();   // a file not committed is removed
    ExportFile(const ExportFile &) = delete;
    ExportFile &operator=(const ExportFile &) = delete;

    // Starts the new file for path; the folder must exist, and a file there must be one the
    // user may write (a read-only file is never replaced).
    RtStatus open(const QString &path);
    // Whole lines of UTF-8 text.
    RtStatus write(const QByteArray &utf8);
    // Puts the new file in the place of path.
    RtStatus commit();
    bool isUtf8() const { return m_utf8; }
    // The file the export writes (what a link names) and, after a failure, the system's reason.
    QString path() const { return m_path; }
    QString errorString() const { return m_errorString; }

private:
    RtStatus switchToUtf8();
    RtStatus writeBytes(const QByteArray &bytes);
    // Notes the system's reason (errno) and answers the failure.
    RtStatus failed(int number, int error);

    QString m_path;
    std::unique_ptr<QFile> m_file;   // the new file beside m_path, until committed
    bool m_utf8 = false;
    QString m_errorString;
};
