#include "downloader/quotefiles/TextHelpers.h"

#include "platform/settings/ProgramFolder.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <climits>

namespace TextHelpers {

namespace {

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Index of the last path separator at the third character or later (a drive "C:\" keeps its
// colon part); -1 when there is none.
qsizetype lastSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 2; --i) {
        if (isSeparator(path.at(i)))
            return i;
    }
    return -1;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

} // namespace

QString IntToText(int value, bool pad)
{
    QString text = QString::number(value);
    if (pad && text.size() == 1)
        text.prepend(u'0');
    return text;
}

int TextToInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

double TextToDouble(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        while (i < text.size() && text.at(i).unicode() >= u'0' && text.at(i).unicode() <= u'9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    qsizetype end = i;
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == u'-' || text.at(j) == u'+'))
            ++j;
        const qsizetype expStart = j;
        while (j < text.size() && text.at(j).unicode() >= u'0' && text.at(j).unicode() <= u'9')
            ++j;
        if (j > expStart)
            end = j;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(QStringView(text).mid(start, end - start), &ok);
    return ok ? value : 0.0;
}

bool TextLess(const QString &a, const QString &b)
{
    return a < b;
}

QString TodayText()
{
    const QDate today = QDate::currentDate();
    return IntToText(today.year()) + IntToText(today.month(), true) + IntToText(today.day(), true);
}

int SplitText(const QString &text, CStringArrayEx &array, const QString &separator)
{
    if (separator.isEmpty() || text == separator || !text.contains(separator)) {
        array.Add(text);
        return 0;
    }
    QList<qsizetype> positions;
    qsizetype position = text.indexOf(separator);
    while (position >= 0) {
        positions.append(position);
        // The next search starts one character past the separator's end, so a separator that
        // directly follows another belongs to the next piece (stored files depend on it).
        const qsizetype from = position + separator.size() + 1;
        position = from < text.size() ? text.indexOf(separator, from) : -1;
    }
    qsizetype pieceStart = 0;
    for (const qsizetype separatorAt : positions) {
        const QString piece = text.mid(pieceStart, separatorAt - pieceStart);
        if (!piece.isEmpty())
            array.Add(piece);
        pieceStart = separatorAt + separator.size();
    }
    const QString last = text.mid(pieceStart);
    if (!last.isEmpty())
        array.Add(last);
    return int(positions.size());
}

void TokenizeText(const QString &text, CStringArrayEx &array, const QString &separator, int start)
{
    QString rest = text;
    qsizetype from = qMax(0, start);
    if (separator.isEmpty()) {
        if (!rest.mid(from).isEmpty())
            array.Add(rest.mid(from));
        return;
    }
    for (;;) {
        const qsizetype at = rest.indexOf(separator, from);
        if (at < 0)
            break;
        array.Add(rest.mid(from, at - from).trimmed());
        rest = rest.mid(at + separator.size());
        from = 0;
    }
    const QString last = rest.mid(from);
    if (!last.isEmpty())
        array.Add(last);
}

CStringArrayEx SplitFields(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return CStringArrayEx(QStringList{text});
    return CStringArrayEx(text.split(separator, Qt::KeepEmptyParts));
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString normal = QDir::fromNativeSeparators(QString(path).replace(u'\\', u'/'));
    const QFileInfo info(normal);
    const QString name = info.fileName();
    const bool wildcard = name.contains(u'*') || name.contains(u'?');
    if (!wildcard && info.exists())
        return true;
    if (name.isEmpty())
        return false;
    const QDir folder = info.dir();
    if (!folder.exists())
        return false;
    // Names inside outside folders are matched without case, as the old file system did.
    return !folder.entryList(QStringList{name}, QDir::AllEntries | QDir::Hidden | QDir::System
                                                    | QDir::NoDotAndDotDot).isEmpty();
}

QString GetFileExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 2)
        return QString();
    return name.mid(dot + 1).toLower();
}

QString GetFileNameFromPath(const QString &path, bool withoutExtension)
{
    const qsizetype at = lastSeparator(path);
    if (at < 0)
        return path;
    QString name = path.mid(at + 1);
    if (withoutExtension) {
        const QString extension = GetFileExtension(name);
        name.chop(extension.size());
        if (name.endsWith(u'.'))
            name.chop(1);
    }
    return name;
}

QString GetDirectoryPart(const QString &path)
{
    const qsizetype at = lastSeparator(path);
    return at < 0 ? QString() : path.left(at);
}

QString GetProgramDirectory()
{
    return ProgramFolder::tickhaul();
}

bool CreateDirectoryPath(const QString &folderSoFar, const QString &rest, int index)
{
    CStringArrayEx pieces;
    TokenizeText(QString(rest).replace(u'\\', u'/'), pieces, QStringLiteral("/"));
    QString folder = folderSoFar;
    folder.replace(u'\\', u'/');
    for (int i = qMax(0, index); i < pieces.GetSize(); ++i) {
        if (pieces.at(i).isEmpty())
            continue;
        if (!folder.isEmpty() && !folder.endsWith(u'/'))
            folder += u'/';
        folder += pieces.at(i) + u'/';
        QDir().mkdir(folder);
    }
    return true;
}

bool CreateFolderTree(const QString &folder)
{
    return QDir().mkpath(QString(folder).replace(u'\\', u'/'));
}

QString StripTrailingBackslash(const QString &path)
{
    if (!path.isEmpty() && isSeparator(path.back()))
        return path.left(path.size() - 1);
    return path;
}

QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (isSeparator(folder.back()))
        return folder + name;
    return folder + u'/' + name;
}

} // namespace TextHelpers
