/*
 * Holds a portfolio list file in memory and hands it out line by line. open reads the whole file
 * at once, readLine moves a byte position through it, and close drops the bytes, so the file on
 * disk is not held open between reads.
 */
#include "charting/portfolios/PortfolioListFile.h"

#include "charting/formats/FieldText.h"
#include "platform/runtime/AnsiText.h"

#include <QFile>
#include <QFileInfo>

RtStatus PortfolioListFile::open(const QString &path)
{
    // Done first, so a failed open leaves no bytes or position of an earlier file behind.
    close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        int number = RtErrorNumber::PathFileAccessError;
        // A missing file is told apart before the permission test, and other causes keep the
        // general access error.
        if (!QFileInfo::exists(path))
            number = RtErrorNumber::FileNotFound;
        else if (file.error() == QFileDevice::PermissionsError)
            number = RtErrorNumber::PermissionDenied;
        return RtError::fromNumber(number);
    }
    m_bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_bytes.clear();
        return RtError::fromNumber(RtErrorNumber::PathFileAccessError);
    }
    m_position = 0;
    // Set last, after a complete read; an empty file counts as open too.
    m_open = true;
    return std::nullopt;
}

void PortfolioListFile::close()
{
    m_bytes.clear();
    m_position = 0;
    m_open = false;
}

QString PortfolioListFile::readLine()
{
    if (atEnd())
        return QString();
    // Lines end at CR LF, a CR alone or a LF alone: files written on Linux read the same.
    const qsizetype start = m_position;
    qsizetype end = start;
    while (end < m_bytes.size() && m_bytes.at(end) != '\r' && m_bytes.at(end) != '\n')
        ++end;
    // Steps over the line end. For "AB", CR, LF, "CD" the first call stops at 2 and moves on to 4;
    // the second stops at 6, the size, and leaves 7, so the position can lie one past the size.
    m_position = end + 1;
    if (end < m_bytes.size() && m_bytes.at(end) == '\r' && m_position < m_bytes.size()
        && m_bytes.at(m_position) == '\n')
        ++m_position;
    return AnsiText::decode(m_bytes.mid(start, end - start));
}

QString PortfolioListFile::trimSpaces(const QString &line)
{
    return FieldText::trimBlanks(line).toString();
}
