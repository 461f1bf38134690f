#include "charting/dataio/ExportFile.h"

#include "platform/runtime/AnsiText.h"
#include "platform/runtime/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView utf8Mark("\xEF\xBB\xBF");
constexpr int nameTries = 100;

bool hasHighBytes(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

// Whether the Windows-1252 bytes read back as the text: each character is there, and no line
// of them reads as UTF-8, as a line of valid UTF-8 is read.
bool readsBack(const QByteArray &ansi, const QString &text)
{
    if (AnsiText::decodeWindows1252(ansi) != text)
        return false;
    for (qsizetype from = 0; from < ansi.size();) {
        qsizetype end = ansi.indexOf('\n', from);
        if (end < 0)
            end = ansi.size();
        const QByteArray line = ansi.sliced(from, end - from);
        if (hasHighBytes(line) && AnsiText::isValidUtf8(line))
            return false;
        from = end + 1;
    }
    return true;
}

QString newName(const QString &path)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz"
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = path + u'.';
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

} // namespace

ExportFile::ExportFile() = default;

ExportFile::~ExportFile()
{
    if (m_file)
        m_file->remove();
}

RtStatus ExportFile::failed(int number, int error)
{
    m_errorString = qt_error_string(error);
    return RtError::fromNumber(number);
}

RtStatus ExportFile::open(const QString &path)
{
    // Through a symbolic link the file it names is replaced, beside itself, and the link stays.
    m_path = FileWrites::WriteTarget(path);
    m_utf8 = false;
    m_errorString.clear();
    // A file the user may not write, or made read-only (no one may write it, though the
    // administrator could), is kept: no new file beside it takes its place.
    const QByteArray native = QFile::encodeName(m_path);
    struct stat info;
    if (::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode)
        && ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(native.constData(), W_OK) != 0))
        return failed(RtErrorNumber::PermissionDenied, EACCES);
    // Read and written for all but what the user's file-creation mask keeps back, as a new file
    // is; a file replaced keeps its own permissions at commit.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther;
    int error = EEXIST;
    for (int attempt = 0; attempt < nameTries; ++attempt) {
        auto file = std::make_unique<QFile>(newName(m_path));
        if (file->open(QIODevice::ReadWrite | QIODevice::NewOnly, everyone)) {
            m_file = std::move(file);
            return std::nullopt;
        }
        error = errno;
        if (!QFileInfo::exists(file->fileName()))
            break;
    }
    return failed(QFileInfo(m_path).dir().exists() ? RtErrorNumber::PermissionDenied : RtErrorNumber::PathNotFound,
                  error);
}

RtStatus ExportFile::write(const QByteArray &utf8)
{
    if (m_utf8 || !hasHighBytes(utf8))
        return writeBytes(utf8);
    const QString text = QString::fromUtf8(utf8);
    const QByteArray ansi = AnsiText::encode(text);
    if (readsBack(ansi, text))
        return writeBytes(ansi);
    if (RtStatus s = switchToUtf8())
        return s;
    return writeBytes(utf8);
}

RtStatus ExportFile::writeBytes(const QByteArray &bytes)
{
    if (!m_file)
        return failed(RtErrorNumber::BadFileNameOrNumber, EBADF);
    if (m_file->write(bytes) != bytes.size())
        return failed(RtErrorNumber::DiskFull, errno);
    return std::nullopt;
}

// What is written so far was checked to read back from Windows-1252 line by line: read so, it
// is the same text in UTF-8.
RtStatus ExportFile::switchToUtf8()
{
    if (!m_file || !m_file->flush() || !m_file->seek(0))
        return failed(RtErrorNumber::PathFileAccessError, errno);
    const QByteArray converted
        = utf8Mark.toByteArray() + AnsiText::decodeWindows1252(m_file->readAll()).toUtf8();
    if (!m_file->resize(0) || !m_file->seek(0))
        return failed(RtErrorNumber::PathFileAccessError, errno);
    m_utf8 = true;
    return writeBytes(converted);
}

RtStatus ExportFile::commit()
{
    if (!m_file)
        return std::nullopt;
    if (!m_file->flush() || ::fsync(m_file->handle()) != 0)
        return failed(RtErrorNumber::PathFileAccessError, errno);
    const QFileInfo existing(m_path);
    if (existing.exists() && !m_file->setPermissions(existing.permissions()))
        return failed(RtErrorNumber::PathFileAccessError, errno);
    m_file->close();
    const QByteArray from = QFile::encodeName(m_file->fileName());
    if (std::rename(from.constData(), QFile::encodeName(m_path).constData()) != 0)
        return failed(RtErrorNumber::PathFileAccessError, errno);
    m_file.reset();
    return std::nullopt;
}
