#include "charting/formats/clsImportFile.h"

#include "charting/core/Errors.h"
#include "charting/formats/FormatMessages.h"
#include "charting/formats/UserLocale.h"
#include "platform/runtime/AnsiText.h"
#include "platform/spreadsheet/XlsWorkbook.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr qint64 ChunkSize = 1 << 16;

// The line ends of a file read in pieces: its CRs, its LFs, and the LFs straight after a CR,
// which end no line of their own.
struct LineEnds
{
    int64_t cr = 0;
    int64_t lf = 0;
    int64_t crlf = 0;

    int64_t lines() const { return cr + lf - crlf; }

    // before: the byte read just before the piece (0 at the start).
    void add(const char *p, size_t n, char before)
    {
        size_t i = 0;
#if defined(__SSE2__)
        // Sixteen bytes to a step, each byte's matches summed in its own lane (a compare gives
        // -1) and the lanes added up before any can pass 255: a file of a million lines is
        // counted before the import begins, while the user waits.
        const __m128i crs = _mm_set1_epi8('\r');
        const __m128i lfs = _mm_set1_epi8('\n');
        const __m128i zero = _mm_setzero_si128();
        // The CR flag of the byte before each byte: the last of the step before shifts in.
        __m128i crCarry = _mm_cvtsi32_si128(before == '\r' ? 0xff : 0);
        const auto total = [&zero](__m128i lanes) {
            const __m128i sums = _mm_sad_epu8(lanes, zero);
            return int64_t(_mm_cvtsi128_si64(sums)) + int64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        };
        while (i + 16 <= n) {
            __m128i crLanes = zero;
            __m128i lfLanes = zero;
            __m128i pairLanes = zero;
            for (int steps = 0; steps < 255 && i + 16 <= n; ++steps, i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                const __m128i isCr = _mm_cmpeq_epi8(v, crs);
                const __m128i isLf = _mm_cmpeq_epi8(v, lfs);
                const __m128i crBefore = _mm_or_si128(_mm_slli_si128(isCr, 1), crCarry);
                crCarry = _mm_srli_si128(isCr, 15);
                crLanes = _mm_sub_epi8(crLanes, isCr);
                lfLanes = _mm_sub_epi8(lfLanes, isLf);
                pairLanes = _mm_sub_epi8(pairLanes, _mm_and_si128(isLf, crBefore));
            }
            cr += total(crLanes);
            lf += total(lfLanes);
            crlf += total(pairLanes);
        }
        if (i > 0)
            before = p[i - 1];
#endif
        for (; i < n; ++i) {
            const char c = p[i];
            cr += c == '\r';
            lf += c == '\n';
            crlf += c == '\n' && before == '\r';
            before = c;
        }
    }
};

RtError fileError(const QFile &file)
{
    if (!file.exists())
        return RtError::fromNumber(RtErrorNumber::FileNotFound);
    if (file.error() == QFileDevice::PermissionsError)
        return RtError::fromNumber(RtErrorNumber::PermissionDenied);
    RtError error = RtError::fromNumber(RtErrorNumber::PathFileAccessError);
    if (!file.errorString().isEmpty())
        error.description = file.errorString();
    return error;
}

} // namespace

clsImportFile::clsImportFile() = default;

clsImportFile::~clsImportFile() = default;

void clsImportFile::SetFile(const QString &path)
{
    m_filePath = path;
    m_sourcePath = path;
    m_isExcel = FileExt().toUpper() == u"XLS";
}

QString clsImportFile::FileExt() const
{
    const qsizetype dot = m_filePath.lastIndexOf(u'.');
    const qsizetype slash = std::max(m_filePath.lastIndexOf(u'/'), m_filePath.lastIndexOf(u'\\'));
    return dot > slash ? m_filePath.mid(dot + 1) : QString();
}

QString clsImportFile::FileName() const
{
    QString path = m_filePath;
    path.replace(u'\\', u'/');
    const QFileInfo info(path);
    return info.exists() && !path.isEmpty() ? info.fileName() : QString();
}

QString clsImportFile::ExtensionlessFileName() const
{
    const QString name = FileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString clsImportFile::OpenFile(const OpenFailureHandler &onFailure)
{
    m_tempCopy = false;
    m_openError = RtError();
    for (;;) {
        const QString result = m_isExcel ? openWorkbook() : tryOpen();
        if (result.isEmpty())
            return result;
        if (!onFailure)
            return QStringLiteral("Error");
        const QString title = FormatMessages::message(FormatMessages::OpenFailedTitle,
                                                      {QString::number(m_openError.number)});
        const QString text =
            FormatMessages::message(FormatMessages::OpenFailedFile, {m_filePath}) + u'\n'
            + FormatMessages::message(FormatMessages::OpenFailedReason, {m_openError.description})
            + QStringLiteral("\n\n") + FormatMessages::text(FormatMessages::OpenFailedAccessible)
            + QStringLiteral("\n\n") + FormatMessages::text(FormatMessages::OpenFailedQuestion);
        switch (onFailure(title, text)) {
        case OpenAnswer::Abort:
            return QStringLiteral("Abort");
        case OpenAnswer::Retry:
            continue;
        case OpenAnswer::Ignore:
            return QStringLiteral("Error");
        }
    }
}

QString clsImportFile::tryOpen()
{
    QString path = m_filePath;
    path.replace(u'\\', u'/');
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        m_openError = fileError(*file);
        return QStringLiteral("Error");
    }
    m_file = std::move(file);
    m_buffer.clear();
    m_bufferPos = 0;
    m_curLine.clear();
    m_pending.clear();
    m_pendingPos = 0;
    return QString();
}

QString clsImportFile::openWorkbook()
{
    QString source = m_sourcePath;
    source.replace(u'\\', u'/');
    XlsWorkbook workbook;
    if (!workbook.open(source)) {
        m_openError = RtError{RtErrorNumber::PathFileAccessError, workbook.errorString()};
        return QStringLiteral("Error");
    }
    const QString folder = m_tempFolder.isEmpty() ? QDir::tempPath() : m_tempFolder;
    const QFileInfo sourceInfo(source);
    QString copy = QDir(folder).filePath(sourceInfo.fileName());
    // A workbook that lies in the temporary folder itself must never be replaced by its copy.
    if (QFileInfo(copy).absoluteFilePath() == sourceInfo.absoluteFilePath())
        copy = QDir(folder).filePath(sourceInfo.completeBaseName() + QStringLiteral(" (copy).")
                                     + sourceInfo.suffix());
    if (QFileInfo::exists(copy))
        QFile::remove(copy);
    // A leftover that could not be removed is not this workbook's data.
    if (QFileInfo::exists(copy)) {
        m_openError = RtError::fromNumber(RtErrorNumber::FileAlreadyExists);
        return QStringLiteral("Error");
    }
    if (!workbook.saveAsCsv(copy, QChar(UserLocale::current().decimal))) {
        m_openError = RtError{RtErrorNumber::PathFileAccessError, workbook.errorString()};
        QFile::remove(copy);
        return QStringLiteral("Error");
    }
    m_tempCopy = true;
    m_filePath = copy;
    m_rowCount = workbook.rowCount();
    const QString opened = tryOpen();
    if (!opened.isEmpty()) {
        QFile::remove(copy);
        m_tempCopy = false;
        m_filePath = m_sourcePath;
    }
    return opened;
}

void clsImportFile::ReadWhole()
{
    if (!m_file)
        return;
    m_buffer = m_buffer.mid(m_bufferPos) + m_file->readAll();
    m_bufferPos = 0;
}

void clsImportFile::Rewind(const Mark &mark)
{
    m_buffer = mark.buffer;
    m_bufferPos = mark.bufferPos;
    m_curLine = mark.curLine;
    m_pending = mark.pending;
    m_pendingPos = mark.pendingPos;
}

bool clsImportFile::atEnd() const
{
    return !m_file || (m_bufferPos >= m_buffer.size() && m_file->atEnd());
}

bool clsImportFile::readPhysicalLine(QByteArray &line)
{
    // A physical line ends at CR LF or at a CR alone; an LF alone does not end it.
    line.clear();
    for (;;) {
        if (m_bufferPos >= m_buffer.size()) {
            m_buffer = m_file->read(ChunkSize);
            m_bufferPos = 0;
            if (m_buffer.isEmpty())
                return true;
        }
        const qsizetype cr = m_buffer.indexOf('\r', m_bufferPos);
        if (cr < 0) {
            line.append(m_buffer.constData() + m_bufferPos, m_buffer.size() - m_bufferPos);
            m_bufferPos = m_buffer.size();
            continue;
        }
        line.append(m_buffer.constData() + m_bufferPos, cr - m_bufferPos);
        m_bufferPos = cr + 1;
        if (m_bufferPos >= m_buffer.size()) {
            m_buffer = m_file->read(ChunkSize);
            m_bufferPos = 0;
        }
        if (m_bufferPos < m_buffer.size() && m_buffer[m_bufferPos] == '\n')
            ++m_bufferPos;
        return true;
    }
}

bool clsImportFile::takePlainLine()
{
    const char *begin = m_buffer.constData() + m_bufferPos;
    const qsizetype left = m_buffer.size() - m_bufferPos;
    const auto *cr = static_cast<const char *>(std::memchr(begin, '\r', size_t(left)));
    if (!cr)
        return false;
    const qsizetype length = cr - begin;
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(begin[i]);
        if (b >= 0x80 || b == '\n')
            return false;
    }
    // The room of the line before serves again unless someone still holds that line.
    if (!m_curLine.isDetached())
        m_curLine = QString();
    m_curLine.resize(length);
    char16_t *out = reinterpret_cast<char16_t *>(m_curLine.data());
    for (qsizetype i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(begin[i]);
    m_bufferPos += length + 1;
    if (m_bufferPos >= m_buffer.size()) {
        m_buffer = m_file->read(ChunkSize);
        m_bufferPos = 0;
    }
    if (m_bufferPos < m_buffer.size() && m_buffer[m_bufferPos] == '\n')
        ++m_bufferPos;
    if (!m_pending.isEmpty())
        m_pending.clear();
    m_pendingPos = 0;
    return true;
}

void clsImportFile::NextLine()
{
    if (m_pendingPos >= m_pending.size()) {
        if (atEnd()) {
            m_curLine.clear();
            m_pending.clear();
            m_pendingPos = 0;
            return;
        }
        // Most lines lie whole in the read buffer, in plain ASCII and without an LF: their text
        // is taken from there at once, as the general way below gives it.
        if (m_bufferPos < m_buffer.size() && takePlainLine())
            return;
        QByteArray raw;
        readPhysicalLine(raw);
        m_pending = AnsiText::decode(raw);
        m_pendingPos = 0;
    }
    const qsizetype lf = m_pending.indexOf(QChar(u'\n'), m_pendingPos);
    if (lf >= 0) {
        m_curLine = m_pending.mid(m_pendingPos, lf - m_pendingPos);
        m_pendingPos = lf + 1;
    } else {
        m_curLine = m_pending.mid(m_pendingPos);
        m_pending.clear();
        m_pendingPos = 0;
    }
}

bool clsImportFile::FileEOF() const
{
    if (!m_file)
        return true;
    return atEnd() && m_pendingPos >= m_pending.size() && m_curLine.isEmpty();
}

int32_t clsImportFile::Lines()
{
    if (m_isExcel)
        return m_rowCount;
    if (m_linesCounted)
        return m_lines;
    QString path = m_filePath;
    path.replace(u'\\', u'/');
    QFile file(path);
    ErrorScope err(QStringLiteral("clsImportFile.Lines"));
    if (!err.step(10, [&]() -> RtStatus {
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                return fileError(file);
            return std::nullopt;
        }) || err.failed())
        return 0;
    // Every CR ends a line, and every LF but one straight after a CR: counted a whole read
    // at a time rather than byte by byte.
    LineEnds ends;
    std::vector<char> buffer(static_cast<size_t>(ChunkSize));
    bool read = false;
    char beforeLast = 0;        // the last two bytes read, across reads
    char last = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data(), ChunkSize);
        if (got <= 0)
            break;
        const char *begin = buffer.data();
        ends.add(begin, size_t(got), last);
        beforeLast = got >= 2 ? begin[got - 2] : last;
        last = begin[got - 1];
        read = true;
    }
    // One per physical line and one per LF inside it; the last physical line may lack its CR.
    const bool lineOpen = read && last != '\r' && !(last == '\n' && beforeLast == '\r');
    const int64_t count = ends.lines() + (lineOpen ? 1 : 0);
    m_lines = static_cast<int32_t>(count);
    m_linesCounted = true;
    return m_lines;
}

void clsImportFile::CloseFile()
{
    if (m_file)
        m_file->close();
    m_file.reset();
    if (m_tempCopy) {
        QFile::remove(m_filePath);
        m_tempCopy = false;
    }
}
