/*
 * Reads numbers out of quote text, splits lists and takes paths apart. The reads on a QStringView
 * that return bool do the parsing; the other number reads forward to them, so a rule changed there
 * holds for each overload. The unchecked ones drop the verdict and give 0 for a refused value. The
 * functions that look for a path's last separator share lastSeparator. Nothing here keeps state
 * between calls.
 */
#include "downloader/quotefiles/TextHelpers.h"

#include "platform/runtime/AnsiText.h"
#include "platform/runtime/Clock.h"
#include "platform/settings/ProgramFolder.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace TextHelpers {

namespace {

// Gives -1 when neither separator occurs, since both searches then give -1; GetFileExtension
// counts on that, as -1 + 1 is the start of a bare name.
qsizetype lastSeparator(const QString &path)
{
    return qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

} // namespace

QString IntToText(int value, bool pad)
{
    QString text = QString::number(value);
    if (pad && text.size() == 1)
        text.prepend(u'0');
    return text;
}

namespace {

const char *skipSpaces(const char *begin, const char *end)
{
    // The cast is needed because isspace is undefined for a negative char, which a Latin-1 byte
    // above 0x7F is where char is signed.
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    return begin;
}

// The text's Latin-1 bytes, as QString::toLatin1 makes them ("?" for what Latin-1 lacks); short
// texts, the numbers of a quote line, stay on the stack.
class Latin1Bytes
{
public:
    // begin() and end() may point into the object's own m_small, so use it as a local: a copy
    // would keep pointing into the object it was copied from. No closing zero is written, so
    // readers must stop at end().
    explicit Latin1Bytes(QStringView text)
    {
        if (text.size() <= qsizetype(sizeof m_small)) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char16_t c = text[i].unicode();
                m_small[i] = c > 0xFF ? '?' : char(c);
            }
            m_begin = m_small;
            m_end = m_small + text.size();
        } else {
            m_large = text.toLatin1();
            m_begin = m_large.constData();
            m_end = m_begin + m_large.size();
        }
    }
    const char *begin() const { return m_begin; }
    const char *end() const { return m_end; }

private:
    char m_small[64];
    QByteArray m_large;
    const char *m_begin = nullptr;
    const char *m_end = nullptr;
};

} // namespace

// Returns false for an out-of-range number alone: 12abc gives 12 and abc gives 0, both with true,
// while 99999999999 gives 0 with false.
bool TextToIntChecked(QStringView text, int &value)
{
    // Leading digits as atoi reads them, without its undefined overflow: out of range is refused.
    value = 0;
    const Latin1Bytes bytes(text);
    const char *begin = skipSpaces(bytes.begin(), bytes.end());
    const char *const end = bytes.end();
    if (begin < end && *begin == '+')
        ++begin;
    int parsed = 0;
    const std::from_chars_result result = std::from_chars(begin, end, parsed);
    if (result.ec == std::errc::result_out_of_range)
        return false;
    if (result.ec == std::errc())
        value = parsed;
    return true;
}

bool TextToIntChecked(const QString &text, int &value)
{
    return TextToIntChecked(QStringView(text), value);
}

int TextToInt(QStringView text)
{
    int value = 0;
    TextToIntChecked(text, value);
    return value;
}

int TextToInt(const QString &text)
{
    return TextToInt(QStringView(text));
}

bool TextToDoubleChecked(QStringView text, double &value)
{
    // Read as the C library's atof reads in the "C" locale: the process locale (which Qt takes
    // from the user) must not turn "10.5" into 10. Infinities and NaNs are no prices.
    value = 0;
    const Latin1Bytes bytes(text);
    const char *const end = bytes.end();
    const char *begin = skipSpaces(bytes.begin(), end);
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // The sign is already taken, and from_chars would read a second minus: --5 would come out as
    // 5. A second sign or a bare one therefore leaves value at 0 with true.
    if (begin == end || *begin == '+' || *begin == '-')
        return true;
    double parsed = 0;
    const std::from_chars_result result = std::from_chars(begin, end, parsed);
    // from_chars also accepts words such as inf and nan, without an error, so the finite check is
    // needed beside the range check.
    if (result.ec == std::errc::result_out_of_range || (result.ec == std::errc() && !std::isfinite(parsed)))
        return false;
    if (result.ec == std::errc())
        value = negative ? -parsed : parsed;
    return true;
}

bool TextToDoubleChecked(const QString &text, double &value)
{
    return TextToDoubleChecked(QStringView(text), value);
}

double TextToDouble(QStringView text)
{
    double value = 0;
    TextToDoubleChecked(text, value);
    return value;
}

double TextToDouble(const QString &text)
{
    return TextToDouble(QStringView(text));
}

bool TextLess(const QString &a, const QString &b)
{
    // Byte-wise over the Windows-1252 bytes the texts stand for, not over UTF-16 units.
    return AnsiText::encode(a) < AnsiText::encode(b);
}

QString TodayText()
{
    const QDate today = Clock::now().date();
    return IntToText(today.year()) + IntToText(today.month(), true) + IntToText(today.day(), true);
}

// Appends to array without clearing it and returns the number of separators found, not of pieces.
// Empty pieces are dropped. With a comma, a,b gives a and b and returns 1; a,,b gives a and ,b and
// also returns 1, because the search resumes one character past the separator.
int SplitText(const QString &text, CStringArrayEx &array, const QString &separator)
{
    if (text == separator || separator.isEmpty() || !text.contains(separator)) {
        array.append(text);
        return 0;
    }
    QList<qsizetype> positions;
    qsizetype from = 0;
    for (;;) {
        const qsizetype found = text.indexOf(separator, from);
        if (found < 0)
            break;
        positions.append(found);
        // A separator right after another is not found: it stays in front of the next piece.
        from = found + separator.size() + 1;
    }
    qsizetype start = 0;
    for (qsizetype position : positions) {
        const QString piece = text.mid(start, position - start);
        if (!piece.isEmpty())
            array.append(piece);
        start = position + separator.size();
    }
    const QString rest = text.mid(start);
    if (!rest.isEmpty())
        array.append(rest);
    return int(positions.size());
}

// Unlike SplitText this keeps empty pieces between separators. Pieces that end at a separator are
// trimmed, the remainder is not, and an empty remainder is dropped: with a comma, a,,b gives a, an
// empty piece and b.
void TokenizeText(const QString &text, CStringArrayEx &array, const QString &separator, int start)
{
    QString rest = text.mid(start);
    for (;;) {
        const qsizetype found = separator.isEmpty() ? -1 : rest.indexOf(separator);
        if (found < 0)
            break;
        array.append(rest.left(found).trimmed());
        rest = rest.mid(found + separator.size());
    }
    if (!rest.isEmpty())
        array.append(rest);
}

bool FileExists(const QString &pathText)
{
    QString path = pathText;
    path.replace(u'\\', u'/');
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!name.contains(u'*') && !name.contains(u'?'))
        return info.exists();
    const QDir dir(info.path());
    if (!dir.exists())
        return false;
    // As the system's search does, "*.*" also finds the entries of an existing empty folder.
    if (name == u"*.*" || name == u"*")
        return true;
    return !dir.entryList({name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

QString GetFileExtension(const QString &path)
{
    // Only the file's own name counts: a dot in a folder's name ("/home/j.doe/list") is none, and
    // neither is the leading dot of a hidden file.
    const qsizetype start = lastSeparator(path) + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // One test covers three cases: no dot at all (-1), a dot in a folder, and a leading dot. For
    // /home/j.doe/list the name starts at 12 and the dot is at 7, so there is no extension.
    if (dot <= start)
        return {};
    return path.mid(dot + 1).toLower();
}

QString GetFileNameFromPath(const QString &path, bool withoutExtension)
{
    const qsizetype slash = lastSeparator(path);
    if (slash < 0)
        return path;
    QString name = path.mid(slash + 1);
    if (withoutExtension) {
        const QString extension = GetFileExtension(name);
        if (!extension.isEmpty())
            name.chop(extension.size());
        if (name.endsWith(u'.'))
            name.chop(1);
    }
    return name;
}

QString GetDirectoryPart(const QString &path)
{
    const qsizetype slash = lastSeparator(path);
    if (slash < 2)
        return {};
    return path.left(slash);
}

QString GetProgramDirectory()
{
    return ProgramFolder::tickhaul();
}

QString LocalPath(const QString &path)
{
    QString local = path;
    local.replace(u'\\', u'/');
    if (local.size() >= 2 && local.at(1) == u':' && local.at(0).isLetter()) {
        QString rest = local.mid(2);
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        local = rest.isEmpty() ? QDir::homePath() : QDir::homePath() + u'/' + rest;
    }
    return local;
}

QString DefaultMetaStockFolder() { return QDir::homePath() + QStringLiteral("/MetaStock"); }

QString DefaultAsciiFolder() { return QDir::homePath() + QStringLiteral("/Ascii"); }

bool CreateDirectoryPath(const QString &folderSoFar, const QString &rest, int index)
{
    // Pieces of rest before index are skipped. Empty pieces are skipped as well, so a leading / in
    // rest is lost: the root of an absolute path must come in folderSoFar. The result is true
    // whatever mkdir returned, so it does not tell whether the folder exists.
    CStringArrayEx pieces;
    QString normal = rest;
    normal.replace(u'\\', u'/');
    TokenizeText(normal, pieces, QStringLiteral("/"));
    QString folder = folderSoFar;
    for (int i = index; i < pieces.size(); ++i) {
        if (pieces.at(i).isEmpty())
            continue;
        if (!folder.isEmpty() && !folder.endsWith(u'/'))
            folder += u'/';
        folder += pieces.at(i);
        QDir().mkdir(folder);
    }
    return true;
}

QString StripTrailingBackslash(const QString &path)
{
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        return path.left(path.size() - 1);
    return path;
}

} // namespace TextHelpers
