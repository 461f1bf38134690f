/*
 * Reads, queries, edits and writes INI text while keeping its bytes as they were. Parsing cuts the
 * input into lines, each holding its raw bytes and line end for writing beside a decoded kind,
 * name and value for lookups. Queries search that list for a section header, then for a key up to
 * the next header. Edits replace, insert or drop single lines, so comments, spacing and order
 * elsewhere survive. The encoding flags set by parsing decide how lines are decoded and how new
 * text is encoded, and an edit can still settle them for a file that was all ASCII.
 */
#include "platform/inifile/IniFile.h"

#include "platform/runtime/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF", 3);

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// ASCII.
bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// An empty line counts as blank too.
bool isBlank(const QByteArray &raw)
{
    for (const char c : raw) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// Nothing is trimmed here: stored names already are, so a name asked for with outer spaces finds
// nothing.
bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    ini.parse(bytes);
    return ini;
}

void IniFile::parse(const QByteArray &input)
{
    m_lines.clear();
    m_bom.clear();
    QByteArray bytes = input;
    if (bytes.startsWith(utf8Bom)) {
        m_bom = utf8Bom;
        bytes.remove(0, utf8Bom.size());
    }
    const bool ascii = isAscii(bytes);
    // Pure ASCII leaves both flags false, meaning undecided, and encodeText settles it later. This
    // has to come before the loop below, because parseLine decodes by m_utf8.
    m_utf8 = !m_bom.isEmpty() || (!ascii && AnsiText::isValidUtf8(bytes));
    m_ansi = !ascii && !m_utf8;

    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype pos = start;
        while (pos < size && data[pos] != '\r' && data[pos] != '\n')
            ++pos;
        qsizetype next = pos;
        if (next < size && data[next] == '\r')
            ++next;
        // CR LF, a lone LF and a lone CR each count as one line end. For "a\r\nb" the first pass
        // has pos 1 and next 3, and the second yields "b" with an empty end. A final line end adds
        // no empty line after it.
        if (next < size && data[next] == '\n' && (next == pos || data[pos] == '\r'))
            ++next;
        m_lines.append(parseLine(bytes.mid(start, pos - start), bytes.mid(pos, next - pos)));
        start = next;
    }
}

// Trimming touches only the decoded text; raw keeps its indentation for writing back. Only the
// first '=' splits, so " Name = a=b " gives name "Name" and value "a=b". A ';' starts a comment
// only at the front of a line; after a value it belongs to the value.
IniFile::Line IniFile::parseLine(QByteArray raw, QByteArray end) const
{
    Line line;
    line.raw = std::move(raw);
    line.end = std::move(end);
    const QString text = (m_utf8 ? QString::fromUtf8(line.raw)
                                 : AnsiText::decodeWindows1252(line.raw)).trimmed();
    if (text.isEmpty() || text.startsWith(u';'))
        return line;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        line.kind = Kind::Section;
        // Text after the bracket is ignored, and without a closing bracket the rest of the line is
        // the name.
        line.name = (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed();
        return line;
    }
    const qsizetype equals = text.indexOf(u'=');
    line.kind = Kind::Key;
    if (equals < 0) {
        // A line without '=' is still a key, so value() finds it and profileString does not fall
        // back to its default.
        line.name = text;
    } else {
        line.name = text.left(equals).trimmed();
        line.value = text.mid(equals + 1).trimmed();
    }
    return line;
}

// State is cleared first, so a failed load leaves an empty object and not the previous file's
// lines.
bool IniFile::load(const QString &path)
{
    m_lines.clear();
    m_bom.clear();
    m_utf8 = m_ansi = false;
    m_error = RtError();
    QFile file(path);
    if (!file.exists()) {
        setError(QFileInfo(path).dir().exists() ? RtErrorNumber::FileNotFound
                                                : RtErrorNumber::PathNotFound,
                 path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setError(file.error() == QFileDevice::PermissionsError ? RtErrorNumber::PermissionDenied
                                                               : RtErrorNumber::PathFileAccessError,
                 path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own; without this check a partly read file would be
    // parsed as if complete.
    if (file.error() != QFileDevice::NoError) {
        setError(RtErrorNumber::PathFileAccessError, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    parse(bytes);
    return true;
}

// Without edits this gives back exactly the bytes parsed, mixed line ends and byte order mark
// included.
QByteArray IniFile::toBytes() const
{
    QByteArray bytes = m_bom;
    for (const Line &line : m_lines) {
        bytes += line.raw;
        bytes += line.end;
    }
    return bytes;
}

bool IniFile::write(QIODevice &device) const
{
    const QByteArray bytes = toBytes();
    return device.write(bytes) == bytes.size();
}

bool IniFile::save(const QString &path)
{
    m_error = RtError();
    const QFileInfo info(path);
    if (!info.dir().exists()) {
        setError(RtErrorNumber::PathNotFound, path);
        return false;
    }
    // QSaveFile renames over the old file, which would replace a read-only one; a file with
    // no write permission bits is read-only even to a user whom the system would let write.
    constexpr QFile::Permissions writeBits =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (info.exists() && (!info.isWritable() || !(info.permissions() & writeBits))) {
        setError(RtErrorNumber::PermissionDenied, path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(file.error() == QFileDevice::PermissionsError ? RtErrorNumber::PermissionDenied
                                                               : RtErrorNumber::PathFileAccessError,
                 path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    // The target is replaced only by commit, which a short write skips, so on failure the old file
    // stays as it was.
    if (!write(file) || !file.commit()) {
        setError(RtErrorNumber::PathFileAccessError, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

void IniFile::setError(int number, const QString &detail)
{
    m_error = RtError::fromNumber(number);
    if (!detail.isEmpty())
        m_error.description += QStringLiteral(" (") + detail + u')';
}

// With duplicate sections the first wins, so lookups and edits do not reach keys under a later one
// of the same name.
qsizetype IniFile::findSection(QStringView section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, section))
            return i;
    }
    return -1;
}

// Gives the index one past the section's last line, which is the line count for the last section.
// Callers turn back on a negative header first.
qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype header, QStringView key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Kind::Key && sameName(m_lines[i].name, key))
            return i;
    }
    return -1;
}

// No value means the section or key is missing; a key with nothing after '=' gives an empty string
// instead.
std::optional<QString> IniFile::value(QStringView section, QStringView key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const qsizetype line = findKey(header, key);
    if (line < 0)
        return std::nullopt;
    return m_lines[line].value;
}

// The default loses its trailing spaces, while a found value loses one pair of matching quotes: "a
// b " in quotes keeps its last space. The size check keeps a lone quote character from counting as
// a pair.
QString IniFile::profileString(QStringView section, QStringView key,
                               const QString &defaultValue) const
{
    const std::optional<QString> found = value(section, key);
    if (!found) {
        qsizetype n = defaultValue.size();
        while (n > 0 && defaultValue.at(n - 1) == u' ')
            --n;
        return defaultValue.left(n);
    }
    const QString &text = *found;
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'')
        && text.back() == text.front())
        return text.mid(1, text.size() - 2);
    return text;
}

// Reads an optional sign and the leading digits: "12abc" gives 12 and "-5" gives -5. A key whose
// value has no leading digits gives 0; the default is only for a missing key.
int IniFile::profileInt(QStringView section, QStringView key, int defaultValue) const
{
    const std::optional<QString> found = value(section, key);
    if (!found)
        return defaultValue;
    const QString &text = *found;
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 result = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        result = result * 10 + (text[i].unicode() - u'0');
        // Stopping past 32 bits keeps the 64-bit sum from overflowing on long digit strings.
        // 4294967295 still passes and becomes -1 in the cast.
        if (result > 0xFFFFFFFFLL)
            break;
    }
    return static_cast<int>(negative ? -result : result);
}

// New lines take the first line end found in the file, or CR LF when there is none.
QByteArray IniFile::newLineEnd() const
{
    for (const Line &line : m_lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\r\n");
}

// Besides converting, this may fix the file's encoding through m_utf8 or m_ansi. A file already in
// Windows-1252 is not switched, since its other lines are kept as bytes in that encoding.
QByteArray IniFile::encodeText(const QString &text)
{
    if (m_utf8)
        return text.toUtf8();
    const QByteArray ansi = AnsiText::encode(text);
    // An all-ASCII file has no encoding yet: rather than lose characters Windows-1252 lacks,
    // it becomes a UTF-8 file.
    if (!m_ansi && AnsiText::decodeWindows1252(ansi) != text) {
        m_utf8 = true;
        return text.toUtf8();
    }
    if (!isAscii(ansi))
        m_ansi = true;
    return ansi;
}

void IniFile::setValue(QStringView section, QStringView key, const QString &value)
{
    const QByteArray end = newLineEnd();
    // An appended line would otherwise run on from an unended last line. This happens even when
    // only an existing key is changed.
    if (!m_lines.isEmpty() && m_lines.last().end.isEmpty())
        m_lines.last().end = end;

    // The value goes into raw as given but is stored trimmed, matching what parseLine would read
    // back.
    const auto keyLine = [&](const QByteArray &prefix) {
        Line line;
        line.raw = prefix + encodeText(value);
        line.end = end;
        line.kind = Kind::Key;
        line.name = key.toString().trimmed();
        line.value = value.trimmed();
        return line;
    };

    qsizetype header = findSection(section);
    if (header < 0) {
        Line head;
        head.raw = '[' + encodeText(section.toString()) + ']';
        head.end = end;
        head.kind = Kind::Section;
        head.name = section.toString().trimmed();
        m_lines.append(head);
        m_lines.append(keyLine(encodeText(key.toString()) + '='));
        return;
    }
    const qsizetype found = findKey(header, key);
    if (found >= 0) {
        // Keep the key as the file spells it, with its spacing up to the value.
        Line &line = m_lines[found];
        const qsizetype equals = line.raw.indexOf('=');
        QByteArray prefix;
        if (equals < 0) {
            prefix = line.raw + '=';
        } else {
            // With "Size  =  10" set to 20, equals is 6 and valueStart 9, so the prefix "Size  =
            // " is kept and the line becomes "Size  =  20". Whatever followed the '=' and its
            // spacing is replaced.
            qsizetype valueStart = equals + 1;
            while (valueStart < line.raw.size()
                   && (line.raw[valueStart] == ' ' || line.raw[valueStart] == '\t'))
                ++valueStart;
            prefix = line.raw.left(valueStart);
        }
        // Both are saved before the assignment overwrites them: keyLine would bring the file-wide
        // line end and the caller's spelling of the key.
        const QByteArray lineEnd = line.end;
        const QString name = line.name;
        line = keyLine(prefix);
        line.end = lineEnd;
        line.name = name;
        return;
    }
    // After the section's last non-blank line, so the blank line before the next section stays.
    qsizetype insertAt = sectionEnd(header);
    // With the header at 4, a key at 5, a blank line at 6 and the next header at 7, insertAt goes
    // from 7 to 6. The header bound puts the key directly below it in a section without other
    // content.
    while (insertAt - 1 > header && isBlank(m_lines[insertAt - 1].raw))
        --insertAt;
    m_lines.insert(insertAt, keyLine(encodeText(key.toString()) + '='));
}

// Only the first match goes; a later duplicate of the key then becomes the one lookups find.
bool IniFile::removeKey(QStringView section, QStringView key)
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return false;
    const qsizetype line = findKey(header, key);
    if (line < 0)
        return false;
    m_lines.removeAt(line);
    return true;
}

// Comments and blank lines up to the next header go with the section.
bool IniFile::removeSection(QStringView section)
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return false;
    m_lines.remove(header, sectionEnd(header) - header);
    return true;
}

bool IniFile::hasSection(QStringView section) const
{
    return findSection(section) >= 0;
}

// Names come in file order, with repeated sections listed each time.
QStringList IniFile::sectionNames() const
{
    QStringList names;
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Section)
            names.append(line.name);
    }
    return names;
}

// The list is empty both for a missing section and for one without keys; hasSection tells them
// apart.
QStringList IniFile::keys(QStringView section) const
{
    QStringList names;
    const qsizetype header = findSection(section);
    if (header < 0)
        return names;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Kind::Key)
            names.append(m_lines[i].name);
    }
    return names;
}
