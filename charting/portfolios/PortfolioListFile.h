#pragma once

#include "platform/runtime/RtError.h"

#include <QByteArray>
#include <QString>

// A portfolio list file (.CVP) read line by line: Windows-1252 text (UTF-8 where valid) whose
// lines end at CR LF, a CR alone or a LF alone. The whole file is read when it is opened, so reading a line cannot fail.
class PortfolioListFile
{
public:
    // 53 when the file is missing, 70 when it may not be read, 75 for other failures.
    RtStatus open(const QString &path);
    void close();
    bool isOpen() const { return m_open; }
    bool atEnd() const { return !m_open || m_position >= m_bytes.size(); }
    // The next line without its end; empty at the end of the file.
    QString readLine();

    // The line without the space characters at its ends; a TAB stays.
    static QString trimSpaces(const QString &line);

private:
    QByteArray m_bytes;
    qsizetype m_position = 0;
    bool m_open = false;
};
