/*
 * Turns a UTF-16 little-endian file into lines by reading small pieces ahead into a buffer of
 * decoded code units. GetLine cuts lines out of that buffer and refills it from the file, so the
 * file position usually runs ahead of the text returned. Opening or seeking therefore empties the
 * buffer along with moving the position.
 */
#include "charting/core/CUnicodeFile.h"

namespace {

const QString lineEnd = QStringLiteral("\r\n");
// Must stay even: fromUtf16Bytes pairs bytes within one piece and drops an odd last byte.
constexpr qint64 kPieceBytes = 512;

QString fromUtf16Bytes(const QByteArray &bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    return text;
}

} // namespace

bool CUnicodeFile::OpenFile(const QString &path)
{
    CloseFile();
    m_path = path;
    m_buffer.clear();
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadOnly)) {
        m_file.reset();
        m_length = 0;
        return false;
    }
    m_length = m_file->size();
    return true;
}

void CUnicodeFile::CloseFile()
{
    m_file.reset();
}

bool CUnicodeFile::Reset()
{
    return OpenFile(m_path);
}

bool CUnicodeFile::SeekFile(int64_t position)
{
    // Text read ahead from the old position would otherwise come back first.
    m_buffer.clear();
    return m_file && m_file->seek(position - 1);
}

bool CUnicodeFile::atEnd() const
{
    // The file can be read to its end while whole lines still wait in the buffer.
    return m_buffer.isEmpty() && (!m_file || m_file->pos() >= m_length);
}

QString CUnicodeFile::GetLine()
{
    QString line;
    for (;;) {
        const qsizetype end = m_buffer.indexOf(lineEnd);
        if (end >= 0) {
            line += QStringView(m_buffer).left(end);
            m_buffer.remove(0, end + 2);
            return line;
        }
        if (!m_file || m_file->pos() >= m_length) {
            line += m_buffer;
            m_buffer.clear();
            return line;
        }
        // Keep a final CR in the buffer so a CR LF pair split between pieces is still found.
        if (m_buffer.endsWith(u'\r')) {
            line += QStringView(m_buffer).chopped(1);
            m_buffer = QStringLiteral("\r");
        } else {
            line += m_buffer;
            m_buffer.clear();
        }
        const QByteArray piece = m_file->read(kPieceBytes);
        if (piece.isEmpty()) {
            line += m_buffer;
            m_buffer.clear();
            return line;
        }
        m_buffer += fromUtf16Bytes(piece);
    }
}
