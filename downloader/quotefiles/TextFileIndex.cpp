#include "downloader/quotefiles/TextFileIndex.h"

#include "downloader/quotefiles/SideFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <limits>

namespace {

const QByteArray header("tk-index 1");
constexpr qint64 largestIndex = 64 * 1024 * 1024;

// The spans the index file holds for the file as it is now; none where it does not describe it.
std::optional<TextFileIndex::Spans> keptSpans(const QString &indexFile, const QString &dataFile, const QByteArray &layout)
{
    const FileWrites::Identity data = FileWrites::IdentityOf(dataFile);
    const FileWrites::Identity index = FileWrites::IdentityOf(indexFile);
    if (index.size > largestIndex || !TextFileIndex::MayTrust(index, data))
        return std::nullopt;
    QFile file(indexFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 4 || lines.at(0) != header || lines.at(1) != layout.toHex() || lines.at(2) != TextFileIndex::StampOf(data)
        || !lines.last().isEmpty())
        return std::nullopt;
    TextFileIndex::Spans spans;
    for (qsizetype i = 3; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split(' ');
        bool first = false, last = false;
        const TextFileIndex::Span span{fields.value(0).toLongLong(&first), fields.value(1).toLongLong(&last)};
        if (fields.size() != 3 || !first || !last || span.first > span.second)
            return std::nullopt;
        spans.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(fields.at(2))), span);
    }
    return spans;
}

} // namespace

QString TextFileIndex::IndexFileOf(const QString &dataFile)
{
    const QFileInfo info(dataFile);
    return info.path() + u'/' + FileWrites::LastDateFolder() + u'/' + info.fileName() + QStringLiteral(".index");
}

QByteArray TextFileIndex::StampOf(const FileWrites::Identity &dataFile)
{
    return QByteArray::number(dataFile.device) + ' ' + QByteArray::number(dataFile.inode) + ' '
           + QByteArray::number(dataFile.size) + ' ' + QByteArray::number(dataFile.modified);
}

bool TextFileIndex::MayTrust(const FileWrites::Identity &sideFile, const FileWrites::Identity &dataFile)
{
    // A file changed in the moment its side file was written may have changed after it with the
    // same stamp: the side file is not trusted on the stamp (the file is read, and the side file
    // written again).
    return dataFile.size >= 0 && sideFile.size > 0 && dataFile.modified < sideFile.modified;
}

bool TextFileIndex::Describes(const QString &sideFile, const QByteArray &stamp, const QString &dataFile)
{
    const FileWrites::Identity data = FileWrites::IdentityOf(dataFile);
    return MayTrust(FileWrites::IdentityOf(sideFile), data) && stamp == StampOf(data);
}

void TextFileIndex::Load(const QString &dataFile, const QByteArray &layout, const std::function<std::optional<Spans>()> &read)
{
    m_read = false;
    // An index this writer holds of a file it finds as the index describes it is known.
    if (m_known && !m_appended && m_dataFile == dataFile && m_layout == layout && m_basis.size >= 0
        && m_basis == FileWrites::IdentityOf(dataFile))
        return;
    m_dataFile = dataFile;
    m_layout = layout;
    m_appended = false;
    m_basis = {};
    if (const std::optional<Spans> kept = keptSpans(IndexFileOf(dataFile), dataFile, layout)) {
        m_spans = *kept;
        m_known = true;
        m_changed = false;
        m_basis = FileWrites::IdentityOf(dataFile);
        return;
    }
    m_spans.clear();
    m_changed = true;
    const FileWrites::Identity before = FileWrites::IdentityOf(dataFile);
    if (before.size < 0) {
        m_known = true;
        return;
    }
    m_read = true;
    const std::optional<Spans> spans = read();
    m_known = spans.has_value();
    if (spans)
        m_spans = *spans;
    // Changed while it was read, the file is described by neither identity: the index is not kept.
    if (m_known && FileWrites::IdentityOf(dataFile) == before)
        m_basis = before;
}

std::optional<TextFileIndex::Span> TextFileIndex::SpanOf(const QString &key) const
{
    if (!m_known)
        return Span{0, std::numeric_limits<int64_t>::max()};
    const auto at = m_spans.constFind(key);
    if (at == m_spans.cend())
        return std::nullopt;
    return *at;
}

bool TextFileIndex::MayHold(const QString &key, int64_t stamp) const
{
    const std::optional<Span> span = SpanOf(key);
    return span && stamp >= span->first && stamp <= span->second;
}

void TextFileIndex::Take(const QString &key, Span days)
{
    if (!m_known)
        return;
    auto at = m_spans.find(key);
    if (at == m_spans.end())
        m_spans.insert(key, days);
    else
        *at = {std::min(at->first, days.first), std::max(at->second, days.second)};
    m_changed = true;
    m_appended = true;
}

void TextFileIndex::Forget()
{
    m_known = false;
    m_changed = true;
    m_appended = false;
    m_basis = {};
    m_spans.clear();
}

void TextFileIndex::Settle()
{
    if (m_appended)
        m_basis = FileWrites::IdentityOf(m_dataFile);
    m_appended = false;
}

void TextFileIndex::Discard()
{
    m_dataFile.clear();
    m_spans.clear();
    m_known = false;
    m_changed = false;
    m_appended = false;
    m_basis = {};
}

QString TextFileIndex::Save()
{
    if (m_dataFile.isEmpty() || !m_changed)
        return {};
    const QString indexFile = IndexFileOf(m_dataFile);
    // Lines taken but never settled may not all have reached the file.
    if (m_appended) {
        Discard();
        return {};
    }
    const FileWrites::Identity data = m_basis;
    if (!m_known || data.size < 0) {
        // What is kept no longer says what the file holds: it goes, and the file is read next time.
        QFile::remove(indexFile);
        m_known = false;
        m_changed = false;
        return {};
    }
    // Changed since it was settled (another writer, once this one let it go), the file is no
    // longer what the spans describe: the kept index, of an older file, is read again next time.
    if (FileWrites::IdentityOf(m_dataFile) != data) {
        Discard();
        return {};
    }
    QByteArray text = header + '\n' + m_layout.toHex() + '\n' + StampOf(data) + '\n';
    text.reserve(text.size() + m_spans.size() * 48);
    for (auto at = m_spans.cbegin(); at != m_spans.cend(); ++at) {
        text.append(QByteArray::number(at->first)).append(' ').append(QByteArray::number(at->second)).append(' ');
        text.append(at.key().toUtf8().toPercentEncoding()).append('\n');
    }
    // Not waited onto the disk: an index lost with the machine is read again from the file.
    const QString failure = SideFiles::Write(indexFile, text, false);
    m_changed = false;
    // What could not be kept still holds for the file as read: only the next look reads it again.
    if (!failure.isEmpty())
        QFile::remove(indexFile);
    return failure;
}
