#include "downloader/quotefiles/CQuoteTextFile.h"

#include "downloader/base/CDate.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/DateTimeTexts.h"
#include "downloader/quotefiles/SecurityLines.h"
#include "downloader/quotefiles/SideFiles.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/runtime/AnsiText.h"
#include "platform/runtime/FileWrites.h"

#include <QByteArrayMatcher>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

using namespace TextHelpers;

namespace {

constexpr int columnCount = 20;
const QString lastDateFolder = FileWrites::LastDateFolder();
const QString lineBreak = QStringLiteral("\r\n");
const QString daySpanSuffix = QStringLiteral(".dates");
// Beside the spans, made with their folder: every security stored into the folder's files since
// has a span, and a mark beside it that stays when the span goes (deleted, or a rename that could
// not move it); so a security with neither has nothing stored here (a file brought in has its
// found note). Missing in a folder written before spans were kept, where the files tell the span.
const QString spansKeptMark = QStringLiteral("spans.kept");

QString markOf(const QString &spanFile)
{
    return spanFile + QStringLiteral(".kept");
}

// The new files a writer writes beside a file under its lock: the file's new content, and the
// records it gathers apart for it.
constexpr int sortedSlot = 0;
constexpr int gatheredSlot = 1;

// A date and time as one number, for spans of them.
int64_t stampOf(int date, int time)
{
    return int64_t(date) * 1000000 + time;
}

constexpr int lastTimeOfDay = 235959;

// A span as its file holds it: its first and last stamp, each on its line; none where it does
// not read whole.
std::optional<std::pair<int64_t, int64_t>> spanOfText(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    bool first = false, last = false;
    const std::pair<int64_t, int64_t> read{lines.value(0).trimmed().toLongLong(&first),
                                           lines.value(1).trimmed().toLongLong(&last)};
    if (!first || !last)
        return std::nullopt;
    return read;
}

// The three numbers of a last-date file (date, time, line length), and the stamp of the text file
// it was written for (TextFileIndex::StampOf; empty in a file written without one); false when it
// cannot be read.
bool readLastDate(const QString &path, int &date, int &time, int &length, QByteArray *stamp = nullptr)
{
    QFile file(path);
    // Read for each opening of a file of one day: a few bytes, read as they are.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    date = TextToInt(lines.value(0).trimmed());
    time = TextToInt(lines.value(1).trimmed());
    length = TextToInt(lines.value(2).trimmed());
    if (stamp)
        *stamp = lines.value(3).trimmed().toLatin1();
    return true;
}

bool templateHoldsSecurity(const QString &nameTemplate)
{
    return nameTemplate.contains(QLatin1String("<SYMBOL>"), Qt::CaseInsensitive)
        || nameTemplate.contains(QLatin1String("<NAME>"), Qt::CaseInsensitive);
}

// The entry's symbol or name; the fallback where the list has none.
QString entryText(const CStringArrayEx &texts, int entry, const QString &fallback)
{
    const QString text = texts.GetAtOr(entry, QString());
    return text.isEmpty() ? fallback : text;
}

int columnOf(const QString &text)
{
    const int column = TextToInt(text);
    return column >= 1 && column <= columnCount ? column : 0;
}

// Tests see each file opened for reading here.
QMutex readHookMutex;
std::function<void(const QString &)> readHook;
// A file of text Windows-1252 cannot hold is UTF-8 behind this mark at its very start.
const QByteArray utf8Mark("\xEF\xBB\xBF");

// A line's bytes as readers read them: UTF-8 in a file behind the mark, else Windows-1252 (a
// line whose bytes are valid UTF-8 read as such, as ever).
QString decodeLine(const QByteArray &bytes, bool utf8)
{
    if (!utf8)
        return AnsiText::decode(bytes);
    return QString::fromUtf8(bytes.startsWith(utf8Mark) ? bytes.sliced(utf8Mark.size()) : bytes);
}

// Whether each line of the text reads back the same from Windows-1252.
bool fitsAnsi(const QString &text)
{
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QString piece = line.toString();
        if (AnsiText::decode(AnsiText::encode(piece)) != piece)
            return false;
    }
    return true;
}

QByteArray encodeText(const QString &text, bool utf8)
{
    return utf8 ? text.toUtf8() : AnsiText::encode(text);
}

// Windows-1252 lines as UTF-8, each read as readers read it.
QByteArray recoded(const QByteArray &bytes)
{
    QByteArray text;
    text.reserve(bytes.size() + bytes.size() / 8);
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += AnsiText::decode(lines.at(i)).toUtf8() + (i + 1 < lines.size() ? "\n" : "");
    return text;
}

// The span widened to take the stamps from first to last.
std::pair<int64_t, int64_t> widened(std::pair<int64_t, int64_t> span, int64_t first, int64_t last)
{
    if (span.first > span.second)
        return {first, last};
    return {std::min(span.first, first), std::max(span.second, last)};
}

// A span file holds the span of the stamps of the security's stored records, each on its line;
// then, while records beyond it are being stored, the span of theirs, which may or may not be in
// the files yet: marked before they are written and taken into the first once they are, so that
// the first never claims a record that is not in its file, and a writer stopped meanwhile leaves
// its records marked, looked for when stored again and fetched again by the next update.
struct SpanMarks
{
    std::pair<int64_t, int64_t> stored{0, -1};
    std::pair<int64_t, int64_t> pending{0, -1};

    // Where the security's records may stand.
    std::pair<int64_t, int64_t> Hull() const
    {
        return pending.first > pending.second ? stored : widened(stored, pending.first, pending.second);
    }
    bool Holds(int64_t first, int64_t last) const { return stored.first <= first && last <= stored.second; }
    bool operator==(const SpanMarks &) const = default;
};

// The marks of a span file's text; none where its span does not read whole. An empty file says
// nothing (a writer stopped before writing the span it made the file for): none either.
std::optional<SpanMarks> spanMarksOfText(const QByteArray &bytes)
{
    const std::optional<std::pair<int64_t, int64_t>> stored = spanOfText(bytes);
    if (!stored)
        return std::nullopt;
    SpanMarks marks{*stored, {0, -1}};
    const QList<QByteArray> lines = bytes.split('\n');
    bool first = false, last = false;
    const std::pair<int64_t, int64_t> pending{lines.value(2).trimmed().toLongLong(&first),
                                              lines.value(3).trimmed().toLongLong(&last)};
    if (first && last)
        marks.pending = pending;
    return marks;
}

std::optional<SpanMarks> readSpanMarks(const MetaStockFile &lock)
{
    constexpr int64_t marksBytes = 128;   // four numbers, each on its line
    const int64_t length = lock.Length();
    if (length <= 0)
        return std::nullopt;
    QByteArray bytes(int(std::min<int64_t>(length, marksBytes)), '\0');
    if (lock.ReadAt(0, bytes.data(), bytes.size()) != bytes.size())
        return std::nullopt;
    return spanMarksOfText(bytes);
}

// The marks as the span file now holds them, under the lock its writer holds: a span written
// since the lock was taken is a new file under the name, which the lock's own opening does not see.
std::optional<SpanMarks> readSpanMarks(const QString &spanFile)
{
    QFile file(spanFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return spanMarksOfText(file.read(128));
}

// The key of a security's span file: its symbol, else its name, as a name any file system
// takes (no folder separators or control characters, not too long for one).
QString spanKey(const QString &symbolText, const QString &name)
{
    // Cut as a download stores them, so that the list's full texts find the same file.
    QString key = symbolText.section(u'|', 0, 0).left(SecurityLines::StoredSymbolLength);
    if (key.isEmpty())
        key = name.left(SecurityLines::StoredNameLength);
    key.remove(u'/');
    for (QChar &c : key) {
        if (c.unicode() < 0x20 || c == u'\x7F')
            c = u'_';
    }
    constexpr int maxBytes = 200;
    while (key.toUtf8().size() > maxBytes)
        key.chop(1);
    return key.isEmpty() ? QStringLiteral("_") : key;
}

// Whether two formats read their lines alike: what of a format the reading depends on is the
// same. Asked at every record, so it compares without building anything.
bool sameLayout(const CTextFormat &a, const CTextFormat &b)
{
    const auto texts = [](const CTextFormat &f) {
        return std::tie(f.m_strDate, f.m_strTime, f.m_strOpen, f.m_strHigh, f.m_strLow, f.m_strClose, f.m_strVolume,
                        f.m_strName, f.m_strSymbol, f.m_strTimeFormat, f.m_strDateFormat, f.m_strComma,
                        f.m_strCustomText, f.m_strCustomTextCol, f.m_strUnAdClose, f.m_strSplit, f.m_strDividend);
    };
    const auto flags = [](const CTextFormat &f) {
        return std::tie(f.m_bTime, f.m_bOpen, f.m_bHigh, f.m_bLow, f.m_bVolume, f.m_bName, f.m_bSymbol, f.m_bEnclose,
                        f.m_bCommaSign, f.m_bCustomText, f.m_bUseHyphens, f.m_bUnAdClose, f.m_bSplit, f.m_bDividend);
    };
    return flags(a) == flags(b) && texts(a) == texts(b) && a.GetSeparator() == b.GetSeparator();
}

// Why nothing can be made or written at path, as the file system tells it now: a folder stands
// there, the file or its folder may not be written, or the disk has no room left.
QString systemReason(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::stat(native.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return qt_error_string(EISDIR);
        const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return qt_error_string(errno);
        ::close(fd);
    } else {
        QString folder = QFileInfo(path).path();
        while (!QFileInfo::exists(folder) && QFileInfo(folder).path() != folder)
            folder = QFileInfo(folder).path();
        if (!QFileInfo(folder).isDir())
            return qt_error_string(ENOTDIR);
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            return qt_error_string(errno);
    }
    if (FileWrites::FreeSpace(QFileInfo(path).path()) == 0)
        return qt_error_string(ENOSPC);
    return QStringLiteral("the file could not be written");
}

// The reason a write to the open file stopped short: the system's, or a full disk where only
// the room left cut it.
QString shortWriteReason(const QFileDevice &file)
{
    return file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(ENOSPC);
}

// How many lines the format writes at the top of a file, before its records.
qsizetype startLineCount(const CTextFormat &format)
{
    if (format.m_strStartLine.isEmpty())
        return 0;
    CStringArrayEx pieces;
    SplitText(format.m_strStartLine, pieces, QStringLiteral("\\L"));
    return pieces.size();
}

} // namespace

void CQuoteTextFile::failWrite(const QString &path, const QString &reason)
{
    m_writeFailed = true;
    if (!m_writeFailure.isEmpty())
        return;
    // A write through a link fails at the file the link names: that is the file to see to.
    const QString target = FileWrites::WriteTarget(path);
    const QString named = target != path && QFileInfo::exists(target)
                              ? target + QStringLiteral(" (through the link ") + path + u')'
                              : path;
    m_writeFailure = named + QStringLiteral(": ") + (reason.isEmpty() ? systemReason(path) : reason);
}

void CQuoteTextFile::SetReadHook(std::function<void(const QString &path)> hook)
{
    const QMutexLocker locked(&readHookMutex);
    readHook = std::move(hook);
}

QString FormatDecimal(double number, const QString &decimals)
{
    QString text = decimals.isEmpty() ? QString::asprintf("%f", number)
                                      : QString::asprintf("%.*f", qBound(0, TextToInt(decimals), CTextFormat::MaxDecimals), number);
    if (decimals.isEmpty() && text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
    }
    if (text.endsWith(u'.') || text.endsWith(u','))
        text.chop(1);
    return text;
}

CQuoteTextFile::CQuoteTextFile()
{
    LoadFormat(TickhaulProfile::GetProfileString(QStringLiteral("DownloadOptions"), QStringLiteral("m_strOutputFormatFile"),
                                                 GetProgramDirectory() + QStringLiteral("/aps.cfg")));
}

CQuoteTextFile::CQuoteTextFile(const QString &formatPath)
{
    LoadFormat(formatPath);
}

CQuoteTextFile::CQuoteTextFile(const CTextFormat &format)
    : m_format(format)
{
    m_strSavedStartLine = m_format.m_strStartLine;
}

CQuoteTextFile::~CQuoteTextFile()
{
    // Unreported: an index not written is read again from its file.
    SaveIndexes();
    m_file.close();
    m_reader.close();
    m_lock.Close();
    m_readLock.Close();
    m_held.clear();
}

SecurityLines &CQuoteTextFile::lines()
{
    // The format is the caller's to change between uses: the reading follows it.
    if (!m_lines || !sameLayout(m_format, m_linesFormat)) {
        m_lines = std::make_unique<SecurityLines>(m_format);
        m_linesFormat = m_format;
        ++m_linesMade;
    }
    return *m_lines;
}

void CQuoteTextFile::LoadFormat(const QString &path)
{
    ResetCounters();
    if (!m_format.Load(path))
        m_format.SetDefaults();
    m_strSavedStartLine = m_format.m_strStartLine;
    m_nLastLineLength = 0;
}

void CQuoteTextFile::ResetCounters()
{
    m_bRewrite = false;
    m_bFailed = false;
    m_nLastDate = 0;
    m_nLastTime = 0;
}

bool CQuoteTextFile::PathHasDate() const
{
    return m_format.m_strFileName.contains(QLatin1String("<DATE>"), Qt::CaseInsensitive);
}

bool CQuoteTextFile::recordsAreLookedFor() const
{
    return PathHasDate() || !templateHoldsSecurity(m_format.m_strFileName);
}

bool CQuoteTextFile::NameHoldsSecurity() const
{
    return templateHoldsSecurity(m_format.m_strFileName);
}

QString CQuoteTextFile::ExpandNameForList(const QString &nameTemplate, const QuoteListFields &list, int entry,
                                          const QString &fallback, bool keepDate)
{
    return expandName(nameTemplate, list, entryText(list.m_storeNames, entry, fallback),
                      entryText(list.m_storeSymbols, entry, fallback), keepDate, QString());
}

QString CQuoteTextFile::expandName(const QString &nameTemplate, const QuoteListFields &list, const QString &name,
                                   const QString &symbol, bool keepDate, const QString &dateText)
{
    m_bFixedName = !nameTemplate.contains(u'<');
    QString text = nameTemplate.toUpper();
    if (!keepDate)
        text.replace(QLatin1String("<DATE>"), dateText.isEmpty() ? TodayText() : dateText);
    text.replace(QLatin1String("<SYMBOL>"), symbol);
    text.replace(QLatin1String("<NAME>"), name);
    const QString listName = GetFileNameFromPath(list.m_strListFile, true);
    text.replace(QLatin1String("<DLLIST>"), listName);
    text.replace(QLatin1String("<DLNAME>"), listName);
    QString interval;
    if (list.m_bIntraday)
        interval = QString::number(list.m_nIntradayMinutes);
    else
        interval = list.m_nInterval == 2 ? QStringLiteral("W") : list.m_nInterval == 3 ? QStringLiteral("M")
                                                                                       : QStringLiteral("D");
    text.replace(QLatin1String("<INTERVAL>"), interval);
    text.remove(u'/');
    return text;
}

QString CQuoteTextFile::SecurityPath(const QuoteListFields &list, const QString &name, const QString &symbol,
                                     const QString &dateText)
{
    const QString fileName = expandName(m_format.m_strFileName, list, name, symbol, false, dateText);
    const QString folder = StripTrailingBackslash(list.m_strTextFolder);
    return ReservedNameRule(folder + u'/' + (list.m_bTextByLetter ? fileName.left(1) + u'/' : QString()) + fileName);
}

QStringList CQuoteTextFile::SecurityPaths(const QuoteListFields &list, const QString &name, const QString &symbol)
{
    QuoteListFields byInterval = list;
    byInterval.m_bIntraday = false;
    QStringList paths;
    for (const int interval : {1, 3, 2}) {
        byInterval.m_nInterval = interval;
        const QString path = SecurityPath(byInterval, name, symbol);
        if (!paths.contains(path))
            paths << path;
    }
    return paths;
}

QString CQuoteTextFile::ReservedNameRule(const QString &path)
{
    if (GetFileNameFromPath(path, true) != u"CON.DE")
        return path;
    const QString folder = GetDirectoryPart(path);
    QString name = GetFileNameFromPath(path);
    name.replace(0, 3, QStringLiteral("CON_"));
    return folder.isEmpty() ? name : folder + u'/' + name;
}

QString CQuoteTextFile::GetLastDateFile() const
{
    return LastDateFileOf(m_strPath);
}

QString CQuoteTextFile::LastDateFileOf(const QString &path)
{
    const QFileInfo info(path);
    return info.path() + u'/' + lastDateFolder + u'/' + info.fileName() + QStringLiteral(".ld");
}

void CQuoteTextFile::writeText(const QString &text)
{
    if (!m_utf8 && !fitsAnsi(text) && !switchToUtf8()) {
        failWrite(m_file.fileName());
        return;
    }
    writeBytes(encodeText(text, m_utf8));
}

// The written file turns UTF-8 behind the mark, what it holds so far included. A new file of
// this writer's changes in place; the user's file keeps its bytes until its converted copy,
// which the writing goes on in, takes its place whole at Finish.
bool CQuoteTextFile::switchToUtf8()
{
    if (!m_file.isOpen() || !m_file.flush())
        return false;
    const qint64 size = m_file.size();
    QByteArray converted = utf8Mark;
    if (size > 0) {
        if (!m_file.seek(0))
            return false;
        converted += recoded(m_file.readAll());
    }
    if (m_ownFile || size == 0) {
        if (!m_file.resize(0) || !m_file.seek(0))
            return false;
    } else {
        const QString path = m_file.fileName();
        // What failed before the switch stays failed in the new file.
        const bool failed = m_writeFailed;
        if (!openFresh(path, m_strFresh, gatheredSlot)) {
            m_strFresh.clear();
            return false;
        }
        m_writeFailed = failed;
        m_bGathering = false;
    }
    m_utf8 = true;
    writeBytes(converted);
    return !m_writeFailed;
}

void CQuoteTextFile::writeBytes(const QByteArray &bytes)
{
    const int64_t room = FileWrites::Allowed(bytes.size(), m_file.fileName());
    const qint64 at = m_file.pos();
    const bool appending = at == m_file.size();
    const qint64 written = m_file.write(bytes.constData(), room);
    if (written == bytes.size())
        return;
    failWrite(m_file.fileName(), shortWriteReason(m_file));
    // A line cut short (a full disk) is taken back: the file, others' lines in it, stays whole.
    if (appending && written > 0 && m_file.resize(at))
        m_file.seek(at);
}

void CQuoteTextFile::writeStartLines(const QString &startLine)
{
    if (startLine.isEmpty())
        return;
    CStringArrayEx pieces;
    SplitText(startLine, pieces, QStringLiteral("\\L"));
    for (const QString &piece : pieces)
        writeText(piece + lineBreak);
}

// Takes the lock of the file at path, made (with its folder) first when create says so; made
// tells whether this writer made it, so that it holds nothing of another's yet. A refusal is
// kept for OpenFailure. A writer that takes a file alone first removes what writers that
// stopped left of their new files for it.
bool CQuoteTextFile::lockFile(MetaStockFile &holder, const QString &path, MetaStockFile::Lock lock, bool create,
                              bool *made)
{
    holder.KeepNoJournal();
    if (made)
        *made = false;
    const MetaStockFile::Mode mode = lock == MetaStockFile::Lock::Exclusive ? MetaStockFile::Mode::ReadWrite
                                                                             : MetaStockFile::Mode::Read;
    // A writer holding the spans of a security's records never waits for a file while holding
    // them (another writer may hold the file and wait for a span): it lets them go first.
    const bool holdingSpans = &holder == &m_lock
                              && std::any_of(m_held.begin(), m_held.end(), [](const auto &held) { return held.second.lock.IsOpen(); });
    const auto open = [&] {
        if (!holdingSpans)
            return holder.Open(path, mode, lock);
        int32_t opened = holder.Open(path, mode, MetaStockFile::Lock::None);
        if (opened == 0 && (opened = holder.LockOpenFile(lock, false)) == MsError::LockViolation) {
            holder.Close();
            releaseHeldSpans();
            opened = holder.Open(path, mode, lock);
        }
        return opened;
    };
    int32_t locked = open();
    bool madeHere = false;
    if (locked != 0 && locked != MsError::LockViolation && create && !QFileInfo::exists(path)) {
        // Made as a plain new file, with the mode the user's files get. A link that names a
        // missing file (deleted by a removal) stays: the file it names is made, in its own
        // folder, and is written through the link again.
        const QString target = FileWrites::WriteTarget(path);
        if (target == path)
            makeFolder(QFileInfo(path).path());
        QFile file(target);
        madeHere = file.open(QIODevice::ReadWrite | QIODevice::NewOnly);
        file.close();
        if (!madeHere && target != path)
            failWrite(path, QStringLiteral("it is a link to the missing file ") + target + QStringLiteral(", which could not be made: ")
                                + systemReason(target));
        locked = open();
    }
    if (locked == MsError::LockViolation)
        m_openFailure = MetaStockFailureText(locked);
    if (locked != 0)
        return false;
    // Another writer that took the new file first may have left its records in it.
    if (made)
        *made = madeHere && holder.Length() == 0;
    if (lock == MetaStockFile::Lock::Exclusive)
        removeStoppedReplacements(holder);
    return true;
}

bool CQuoteTextFile::makeFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.fileName() != lastDateFolder || !recordsAreLookedFor())
        return QDir().mkpath(folder);
    // The folder of last dates made by a writer of files several securities share holds spans
    // from the first: it is marked so. Where another writer made it meanwhile, that one marks it.
    if (!QDir().mkpath(info.path()) || !QDir().mkdir(folder))
        return QFileInfo(folder).isDir();
    // Unmarked, the folder is taken for one written before spans were kept: its spans are
    // rebuilt from the files, which costs reading, never a day.
    const QString failure = SideFiles::Write(folder + u'/' + spansKeptMark, QByteArray());
    if (!failure.isEmpty()) {
        m_writeFailed = true;
        if (m_writeFailure.isEmpty())
            m_writeFailure = failure;
    }
    return true;
}

bool CQuoteTextFile::LockForChange(MetaStockFile &lock, const QString &path, QString &held)
{
    lock.KeepNoJournal();
    const int32_t locked = lock.Open(path, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
    if (locked != MsError::LockViolation)
        return true;
    held = MetaStockFailureText(locked);
    return false;
}

// Where the file system keeps locks, the file's lock held alone means no writer is writing a new
// file for it: one there was left by a writer that stopped (killed, or its machine gone down)
// and is removed, unless a process still has it open; so is one named by random letters where
// the slot's name was taken. Where it keeps none, a writer on another machine cannot be seen,
// and what may be its new file is left alone.
void CQuoteTextFile::removeStoppedReplacements(const MetaStockFile &holder)
{
    // A linked file's new files were written beside the file the link names.
    const QString target = FileWrites::WriteTarget(holder.Path());
    if (!holder.HeldWithoutLock()) {
        for (const QString &left : FileWrites::ReplacementsOf(target)) {
            if (!MetaStockFile::OpenByAProcess(left))
                QFile::remove(left);
        }
    }
    FileWrites::ForgetGoneReplacements(target);
}

// A file this writer made for records it then could not write is removed again, under its
// lock: a view then finds no file and says so, rather than listing an empty one.
void CQuoteTextFile::removeMadeFile()
{
    if (std::exchange(m_bMadeFile, false) && m_lock.IsOpen())
        QFile::remove(FileWrites::WriteTarget(m_lock.Path()));
}

// The file is opened under its lock, kept until Finish: another writer waits meanwhile, so each
// appends after the other's last record and reads the last date the other left, and a rewrite
// never drops what the other appended.
bool CQuoteTextFile::openOutput(const QString &path, bool replace, bool &created)
{
    m_rowIndex = {};
    m_dayLines = {};
    m_file.close();
    m_lock.Close();
    // Records of a file left unfinished are not known to be stored: their spans stay as marked.
    m_widened.clear();
    if (std::exchange(m_endHeldAtFinish, false)) {
        m_heldWriteFailed = true;
        EndSecurityRecords();
    }
    m_lastDateOnDisk.reset();
    m_knownDates.readThisOpening = false;
    m_writtenDays = {0, -1};
    m_writeFailed = false;
    m_writeFailure.clear();
    m_openFailure.clear();
    m_strFresh.clear();
    m_bGathering = false;
    m_bOthersOnly = false;
    if (!lockFile(m_lock, path, MetaStockFile::Lock::Exclusive, true, &m_bMadeFile)) {
        if (m_openFailure.isEmpty())
            failWrite(path);
        return false;
    }
    if (replace) {
        // The records go to a new file that takes the file's place whole at Finish; until then
        // the file stays as it was.
        created = true;
        if (openFresh(path, m_strFresh, gatheredSlot))
            return true;
        failWrite(path);
        removeMadeFile();
        m_lock.Close();
        return false;
    }
    created = m_lock.Length() == 0;
    m_file.setFileName(path);
    // Each record goes to the file in one write: a writer stopped at any moment leaves whole lines.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        failWrite(path, m_file.errorString());
        removeMadeFile();
        m_lock.Close();
        return false;
    }
    m_ownFile = false;
    m_utf8 = m_file.peek(utf8Mark.size()) == utf8Mark;
    mendTornLine(created);
    return !m_writeFailed;
}

bool CQuoteTextFile::ownFileLastDates() const
{
    return !PathHasDate() && templateHoldsSecurity(m_format.m_strFileName);
}

int CQuoteTextFile::lastRecordDate(QFile &file)
{
    const CTextFormat &f = m_format;
    constexpr qint64 tailBytes = 1024;
    const qint64 size = file.size();
    const qint64 from = std::max<qint64>(0, size - tailBytes);
    if (!file.seek(0))
        return -1;
    const bool utf8 = file.peek(utf8Mark.size()) == utf8Mark;
    if (!file.seek(from))
        return -1;
    const QByteArray bytes = file.read(size - from);
    file.seek(size);
    QList<QByteArray> tail = bytes.split('\n');
    // After the last line break: a line cut short, which holds no record.
    tail.removeLast();
    if (from > 0 && !tail.isEmpty())
        tail.removeFirst();   // cut by the tail's start
    else if (from == 0)
        tail.remove(0, std::min(startLineCount(f), tail.size()));
    for (auto line = tail.crbegin(); line != tail.crend(); ++line) {
        const QString text = decodeLine(QByteArray(*line).replace('\r', QByteArray()), utf8);
        if (text.isEmpty() || text == f.m_strEndLine)
            continue;
        const std::optional<std::pair<int64_t, int64_t>> day = dayOfFields(lines().Fields(text));
        return day ? int(day->first / 1000000) : -1;
    }
    return from == 0 ? 0 : -1;
}

// The last-date file of a file of one security is a cache of it: where it no longer describes the
// file (missing, written for another file, a backup of the file put back, lines deleted, a writer
// stopped between its appends and the last date), the date of the file's last record, read from
// its end, is taken, so that no record is appended twice nor one skipped. Not where a time column
// is written, whose records of one day the date alone cannot tell apart.
void CQuoteTextFile::catchUpLastDate(QFile &file)
{
    if (m_lastDateDescribesFile || m_format.m_bTime || !ownFileLastDates() || !file.isOpen())
        return;
    const int date = lastRecordDate(file);
    if (date < 0)
        return;
    m_nLastDate = date;
    m_nLastTime = 0;
}

bool CQuoteTextFile::readLastDateFile()
{
    m_lastDateOnDisk.reset();
    QByteArray stamp;
    if (readLastDate(GetLastDateFile(), m_nLastDate, m_nLastTime, m_nLastLineLength, &stamp)) {
        m_lastDateOnDisk = stampOf(m_nLastDate, m_nLastTime);
        m_lastDateDescribesFile = TextFileIndex::Describes(GetLastDateFile(), stamp, m_strPath);
        return true;
    }
    m_lastDateDescribesFile = false;
    m_nLastDate = 0;
    m_nLastTime = 0;
    return false;
}

int CQuoteTextFile::OwnFileLastDate(const QString &path)
{
    const QString lastDateFile = LastDateFileOf(path);
    int date = 0, time = 0, length = 0;
    QByteArray stamp;
    const bool kept = readLastDate(lastDateFile, date, time, length, &stamp);
    if (kept && TextFileIndex::Describes(lastDateFile, stamp, path))
        return date;
    {
        const QMutexLocker locker(&readHookMutex);
        if (readHook)
            readHook(path);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const int last = lastRecordDate(file);
    // A last record whose date does not read: the last-date file, if any, is all there is to go by.
    return last >= 0 ? last : date;
}

QByteArray CQuoteTextFile::indexLayout()
{
    const CTextFormat &f = m_format;
    return (QString::number(lines().TellsApart() ? lines().IdentityColumn() : 0) + QChar(0) + f.m_strDate + QChar(0)
            + f.m_strDateFormat + QChar(0) + f.GetSeparator() + QChar(0) + f.m_strStartLine + QChar(0) + f.m_strEndLine)
        .toUtf8();
}

QString CQuoteTextFile::IndexKeyOf(const QString &name, const QString &symbolText)
{
    SecurityLines &read = lines();
    // Asked for each record: each security's key is worked out once, while the layout stays.
    if (m_indexKeys.lines != m_linesMade || m_indexKeys.keys.size() > 65536)
        m_indexKeys = {m_linesMade, {}};
    auto at = m_indexKeys.keys.find(symbolText);
    if (at == m_indexKeys.keys.end() || at->first != name)
        at = m_indexKeys.keys.insert(symbolText, {name, read.TellsApart() ? read.IdentityOf(name, symbolText) : QString()});
    return at->second;
}

std::optional<TextFileIndex::Spans> CQuoteTextFile::spansOfFile(const QString &path)
{
    const CTextFormat &f = m_format;
    {
        const QMutexLocker locker(&readHookMutex);
        if (readHook)
            readHook(path);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const bool utf8 = bytes.startsWith(utf8Mark);
    const qsizetype startLines = startLineCount(f);
    const bool told = lines().TellsApart();
    const int identityColumn = lines().IdentityColumn();
    TextFileIndex::Spans spans;
    const QList<QByteArray> fileLines = bytes.split('\n');
    for (qsizetype i = startLines; i < fileLines.size(); ++i) {
        QByteArray line = fileLines.at(i);
        // A last line without its line break is no whole record: it holds no day.
        if (i + 1 == fileLines.size())
            break;
        while (line.endsWith('\r'))
            line.chop(1);
        const QString text = decodeLine(line, utf8);
        if (text.isEmpty() || text == f.m_strEndLine)
            continue;
        const QStringList fields = lines().Fields(text);
        const QString key = told ? fields.value(identityColumn - 1) : QString();
        // A date that does not read may be any day.
        const std::pair<int64_t, int64_t> day
            = dayOfFields(fields).value_or(std::pair<int64_t, int64_t>{0, std::numeric_limits<int64_t>::max()});
        auto at = spans.find(key);
        if (at == spans.end())
            spans.insert(key, day);
        else
            *at = widened(*at, day.first, day.second);
    }
    return spans;
}

void CQuoteTextFile::LoadIndex(TextFileIndex &index, const QString &path)
{
    index.Load(path, indexLayout(), [this, &path] { return spansOfFile(path); });
    // Read from the file, the index is kept for the next look.
    if (index.WasRead())
        index.Save();
}

TextFileIndex &CQuoteTextFile::indexOf(const QString &path)
{
    // Indexes held in memory are bounded: past the bound those that wait are written and let go.
    constexpr qsizetype heldSpans = 1 << 20;
    if (m_indexes.find(path) == m_indexes.end()) {
        qsizetype spans = 0;
        for (const auto &[file, index] : m_indexes)
            spans += index.Size();
        if (spans > heldSpans || m_indexes.size() > 4096) {
            m_indexFailures += SaveIndexes();
            m_indexes.clear();
        }
    }
    return m_indexes[path];
}

void CQuoteTextFile::saveIndex()
{
    if (!recordsAreLookedFor() || !m_index || m_index->DataFile() != m_strPath)
        return;
    m_index->Settle();
    if (m_deferIndexes)
        return;
    const QString failure = m_index->Save();
    if (!failure.isEmpty()) {
        m_writeFailed = true;
        if (m_writeFailure.isEmpty())
            m_writeFailure = failure;
    }
}

QStringList CQuoteTextFile::SaveIndexes()
{
    QStringList failures = std::exchange(m_indexFailures, {});
    for (auto &[file, index] : m_indexes) {
        const QString failure = index.Save();
        if (!failure.isEmpty())
            failures << failure;
    }
    return failures;
}

void CQuoteTextFile::forgetOpenIndex()
{
    m_index = recordsAreLookedFor() ? &indexOf(m_strPath) : nullptr;
    if (m_index)
        m_index->Forget();
}

void CQuoteTextFile::loadOpenIndex()
{
    if (!recordsAreLookedFor())
        return;
    m_index = &indexOf(m_strPath);
    m_index->Load(m_strPath, indexLayout(), [this] { return spansOfFile(m_strPath); });
}

void CQuoteTextFile::mendTornLine(bool &created)
{
    const qint64 size = m_file.size();
    if (size <= 0)
        return;
    // A whole file ends with its line break: one byte tells, without reading its tail.
    char last = 0;
    if (::pread(m_file.handle(), &last, 1, size - 1) == 1 && last == '\n')
        return;
    constexpr qint64 tailBytes = 4096;
    qint64 from = size;
    qint64 cut = -1;
    // Back to the last line break, however long the torn line is.
    while (from > 0 && cut < 0) {
        from = std::max<qint64>(0, from - tailBytes);
        if (!m_file.seek(from))
            return;
        const QByteArray tail = m_file.read(size - from);
        if (from + tail.size() == size && tail.endsWith('\n'))
            return;
        const qsizetype at = tail.lastIndexOf('\n');
        if (at >= 0)
            cut = from + at + 1;
    }
    if (cut < 0)
        cut = 0;
    // A file that is only its byte-order mark is whole.
    if (cut == 0 && size == utf8Mark.size() && m_utf8)
        return;
    if (!m_file.resize(cut)) {
        failWrite(m_file.fileName(), m_file.errorString());
        return;
    }
    m_file.seek(cut);
    if (cut == 0) {
        created = true;
        m_utf8 = false;
    }
}

std::optional<CQuoteTextFile::FileState> CQuoteTextFile::fileStateOf(int handle, const QString &path)
{
    struct stat info{};
    if ((handle >= 0 ? ::fstat(handle, &info) : ::stat(QFile::encodeName(path).constData(), &info)) != 0)
        return std::nullopt;
    return FileState{uint64_t(info.st_dev), uint64_t(info.st_ino), int64_t(info.st_size),
                     int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::optional<std::pair<int64_t, int64_t>> CQuoteTextFile::dayOfFields(const QStringList &fields)
{
    const QString &pattern = m_format.m_strDateFormat;
    const QString text = unquoted(fieldOf(fields, m_format.m_strDate));
    // A file several securities share holds each date many times: each text is read once.
    if (m_readDates.pattern != pattern || m_readDates.dates.size() > 4096)
        m_readDates = {pattern, {}};
    auto known = m_readDates.dates.constFind(text);
    if (known == m_readDates.dates.cend())
        known = m_readDates.dates.insert(
            text, DateTimeTexts::ParseDateByPattern(text, pattern.isEmpty() ? QStringLiteral("YYYYMMDD") : pattern));
    const int date = *known;
    if (date <= 0)
        return std::nullopt;
    return std::pair{stampOf(date, 0), stampOf(date, lastTimeOfDay)};
}

void CQuoteTextFile::carryKnownDates(bool stored)
{
    const bool read = std::exchange(m_knownDates.readThisOpening, false);
    const std::pair<int64_t, int64_t> written = std::exchange(m_writtenDays, {0, -1});
    if (!read || m_knownDates.path != m_strPath)
        return;
    // The lock was held from the reading on: what changed the file since is written here.
    const std::optional<FileState> now = stored ? fileStateOf(-1, m_strPath) : std::nullopt;
    if (!now) {
        m_knownDates = {};
        return;
    }
    m_knownDates.state = *now;
    if (written.first <= written.second)
        m_knownDates.span = widened(m_knownDates.span, written.first, written.second);
}

// The span of the dates of the open file's lines; all dates where one does not read.
std::pair<int64_t, int64_t> CQuoteTextFile::datesInFile()
{
    const CTextFormat &f = m_format;
    const std::optional<FileState> state = fileStateOf(m_file.handle(), m_file.fileName());
    if (state && m_knownDates.path == m_file.fileName() && m_knownDates.state == *state) {
        m_knownDates.readThisOpening = true;
        return m_knownDates.span;
    }
    const qint64 end = m_file.size();
    std::pair<int64_t, int64_t> span{0, -1};
    if (!m_file.seek(0))
        return {0, std::numeric_limits<int64_t>::max()};
    const QByteArray bytes = m_file.readAll();
    m_file.seek(end);
    const bool utf8 = bytes.startsWith(utf8Mark);
    const qsizetype startLines = startLineCount(f);
    const QList<QByteArray> fileLines = bytes.split('\n');
    for (qsizetype i = startLines; i < fileLines.size(); ++i) {
        QByteArray line = fileLines.at(i);
        while (line.endsWith('\r'))
            line.chop(1);
        const QString text = decodeLine(line, utf8);
        if (text.isEmpty() || text == f.m_strEndLine)
            continue;
        const std::optional<std::pair<int64_t, int64_t>> day = dayOfFields(lines().Fields(text));
        if (!day) {
            span = {0, std::numeric_limits<int64_t>::max()};
            break;
        }
        span = widened(span, day->first, day->second);
    }
    if (state)
        m_knownDates = {m_file.fileName(), *state, span, true};
    return span;
}

bool CQuoteTextFile::OpenForList(const QuoteListFields &list, int entry, QString &errorText, bool replace)
{
    ResetCounters();
    m_bWriteAll = false;
    m_strPath = SecurityPath(list, entryText(list.m_storeNames, entry, list.m_strCurrentSymbol),
                             entryText(list.m_storeSymbols, entry, list.m_strCurrentSymbol));
    if (PathHasDate()) {
        replace = m_strPath != m_strPrevPath;
        if (GetFileExtension(list.m_strListFile) == u"tk")
            replace = false;
        m_strPrevPath = m_strPath;
    }
    bool created = false;
    if (!openOutput(m_strPath, replace, created)) {
        errorText = m_openFailure.isEmpty() ? QStringLiteral("Failed to open/create the file ") + m_writeFailure + u'!'
                                            : m_openFailure;
        m_bFailed = true;
        return false;
    }
    if (created) {
        m_format.m_strStartLine = m_strSavedStartLine;
        m_format.m_strStartLine = ExpandNameForList(m_format.m_strStartLine, list, entry, list.m_strCurrentSymbol, true);
        writeStartLines(m_format.m_strStartLine);
        // The expansion above is of the start line, not of a file name.
        m_bFixedName = !m_format.m_strFileName.contains(u'<');
    }
    m_file.seek(m_file.size());
    // A file replaced starts without records; its last date is stored when it takes the place.
    if (replace) {
        forgetOpenIndex();
    } else {
        readLastDateFile();
        loadOpenIndex();
        catchUpLastDate(m_file);
    }
    return true;
}

bool CQuoteTextFile::OpenForSymbol(const QString &pathText)
{
    const QString path = ReservedNameRule(pathText);
    bool created = false;
    if (!openOutput(path, false, created)) {
        // The records held spans were widened for miss this file.
        if (!m_held.empty())
            m_heldWriteFailed = true;
        return false;
    }
    m_strPath = path;
    if (created)
        writeStartLines(m_format.m_strStartLine);
    m_file.seek(m_file.size());
    readLastDateFile();
    loadOpenIndex();
    catchUpLastDate(m_file);
    return true;
}

void CQuoteTextFile::startReplacement(const QString &path)
{
    m_rowIndex = {};
    m_dayLines = {};
    m_file.close();
    m_lock.Close();
    m_writeFailed = false;
    m_writeFailure.clear();
    m_openFailure.clear();
    ResetCounters();
    m_strPath = path;
    m_bGathering = false;
    m_bOthersOnly = false;
    // The file is written anew: what it holds is read again once it is.
    forgetOpenIndex();
    m_lastDateOnDisk.reset();
    m_knownDates.readThisOpening = false;
    m_writtenDays = {0, -1};
}

bool CQuoteTextFile::OpenReplacement(const QString &path)
{
    startReplacement(path);
    if (!lockFile(m_lock, path, MetaStockFile::Lock::Exclusive, true, &m_bMadeFile)
        || !openFresh(path, m_strFresh, gatheredSlot)) {
        removeMadeFile();
        m_lock.Close();
        m_bFailed = true;
        return false;
    }
    writeStartLines(m_format.m_strStartLine);
    return true;
}

bool CQuoteTextFile::OpenReplacementOfSecurity(const QString &path, const QString &name, const QString &symbolText)
{
    startReplacement(path);
    const SecurityLines::Matcher matcher = lines().MatcherFor(lines().IdentityOf(name, symbolText));
    if (!matcher.IsValid() || !lockFile(m_lock, path, MetaStockFile::Lock::Exclusive, true, &m_bMadeFile)) {
        m_bFailed = true;
        return false;
    }
    // The lines of the other securities as they stand, under the start lines the file has.
    QStringList others;
    QString startLine = m_format.m_strStartLine;
    if (openReader(path)) {
        if (!m_readStartLines.isEmpty())
            startLine = m_readStartLines.join(QStringLiteral("\\L"));
        QString line;
        while (readLine(line)) {
            if (!line.isEmpty() && line != m_format.m_strEndLine && !matcher.Matches(line))
                others << line;
        }
        m_reader.close();
    }
    if (!openFresh(path, m_strFresh, gatheredSlot)) {
        m_strFresh.clear();
        removeMadeFile();
        m_lock.Close();
        m_bFailed = true;
        return false;
    }
    writeStartLines(startLine);
    for (const QString &line : std::as_const(others))
        writeText(line + lineBreak);
    // The end line the next record steps back over.
    if (!m_format.m_strEndLine.isEmpty())
        writeText(m_format.m_strEndLine + lineBreak);
    m_bOthersOnly = true;
    return !m_writeFailed;
}

// A replacement takes the file's place; records of one date written twice are first sorted
// again, the one written last kept, as in a file appended to.
void CQuoteTextFile::finishReplacement()
{
    const QString fresh = std::exchange(m_strFresh, QString());
    const bool gathering = std::exchange(m_bGathering, false);
    // A file of several securities keeps the last date it had, or none.
    const bool othersOnly = std::exchange(m_bOthersOnly, false);
    const bool lastDateKept = !othersOnly || QFile::exists(GetLastDateFile());
    if (othersOnly)
        readLastDateFile();
    bool replaced = false;
    if (m_bRewrite) {
        const bool written = m_file.flush() && !m_writeFailed;
        m_file.close();
        // Records gathered apart join the file's own, and win where a date is in both.
        QStringList sources{fresh};
        if (gathering)
            sources.prepend(m_strPath);
        CQuoteTextFile rewriter(m_format);
        replaced = written && rewriter.rewriteInto(sources, m_strPath, fresh);
        if (!replaced && !rewriter.m_writeFailure.isEmpty())
            failWrite(m_strPath, rewriter.m_writeFailure.section(QStringLiteral(": "), -1));
        m_bRewrite = false;
    } else {
        replaced = replaceWithFresh(fresh, m_strPath);
    }
    if (replaced && !lastDateKept)
        QFile::remove(GetLastDateFile());
    if (!replaced) {
        // The file keeps what it had (what was appended in order before the older records
        // included); the new file goes. Its name is this writer's until the lock is let go.
        QFile::remove(fresh);
        failWrite(m_strPath);
        if (!gathering)
            removeMadeFile();
    } else if (!m_writeFailed) {
        saveIndex();
    }
    m_bMadeFile = false;
    m_lock.Close();
}

// From a record older than the file's last one on, the records go to a new file beside it; the
// file keeps what it has been appended so far, and Finish puts the two together in its place.
bool CQuoteTextFile::gatherApart()
{
    const bool whole = m_file.flush() && !m_writeFailed;
    m_file.close();
    if (!whole || !openFresh(m_strPath, m_strFresh, gatheredSlot)) {
        m_strFresh.clear();
        failWrite(m_strPath);
        return false;
    }
    // Read back as the file is, past its start lines.
    writeStartLines(m_format.m_strStartLine);
    m_bGathering = true;
    return true;
}

bool CQuoteTextFile::WriteRecord(int date, const QString &dateText, int time, const QString &timeText, double open,
                                 double high, double low, double close, double volume, const QString &name,
                                 const QString &symbol, float unadjustedClose, float split, float dividend)
{
    // Once a write to the file failed, its records are not stored: the rest of them are not
    // written either, nor looked for in the file.
    if (m_bFailed || m_writeFailed || !m_file.isOpen())
        return false;
    const CTextFormat &f = m_format;
    // Where no time is written, a record of a stored day is that day's again, whatever its time:
    // it takes the day's place rather than standing beside it.
    const bool newer = date > m_nLastDate || (date == m_nLastDate && f.m_bTime && time > m_nLastTime);
    // The last record of a file shared by several securities may be another security's: such a
    // file is appended to, neither sorted again nor skipped from one security's view.
    if (!newer && !m_bWriteAll && templateHoldsSecurity(f.m_strFileName)) {
        if (f.m_bTime)
            return true;
        if (!PathHasDate()) {
            m_bRewrite = true;
            if (m_strFresh.isEmpty() && !gatherApart())
                return false;
        }
    }
    m_nLastDate = date;
    m_nLastTime = time;

    QString columns[columnCount + 1];
    const QString quote = f.m_bEnclose ? QStringLiteral("\"") : QString();
    auto put = [&columns](const QString &column, const QString &text) {
        if (const int n = columnOf(column))
            columns[n] = text;
    };
    auto decimalSign = [&f](QString number) {
        if (f.m_bCommaSign) {
            if (f.m_strComma == u".")
                number.replace(u',', u'.');
            else
                number.replace(u'.', u',');
        }
        return number;
    };
    const QString digits = f.m_bWriteDigits ? f.m_strNumberDigits : QStringLiteral("2");
    auto price = [&](double value) { return decimalSign(FormatDecimal(value, digits)); };

    QString dateColumn = f.m_strDateFormat.isEmpty() ? QString::number(date)
                                                      : DateTimeTexts::FormatDateByTokens(f.m_strDateFormat, QString::number(date));
    if (f.m_bRemoveZeros) {
        while (dateColumn.startsWith(u'0'))
            dateColumn.remove(0, 1);
    }
    const QString dateWritten = quote + (dateText.isEmpty() ? dateColumn : dateText) + quote;
    using Field = SecurityLines::Field;
    SecurityLines::ForEachField(f, [&](Field field, const QString &column, const QString &fixed) {
        switch (field) {
        case Field::Date:
            put(column, dateWritten);
            break;
        case Field::Close:
            put(column, price(close));
            break;
        case Field::Time: {
            const QString six = QStringLiteral("%1").arg(time, 6, 10, QLatin1Char('0'));
            put(column, quote + DateTimeTexts::FormatTimeByPattern(f.m_strTimeFormat, six) + quote);
            if (!timeText.isEmpty())
                put(column, timeText);
            break;
        }
        case Field::FixedTime:
        case Field::CustomText:
            put(column, fixed);
            break;
        case Field::Open:
            put(column, price(open));
            break;
        case Field::High:
            put(column, price(high));
            break;
        case Field::Low:
            put(column, price(low));
            break;
        case Field::UnadjustedClose:
            put(column, price(unadjustedClose));
            break;
        case Field::Dividend:
            put(column, price(dividend));
            break;
        case Field::Split:
            put(column, price(split));
            break;
        case Field::Volume:
            put(column, FormatDecimal(volume, QStringLiteral("0")));
            break;
        case Field::Name:
            put(column, SecurityLines::NameColumnText(f, name));
            break;
        case Field::Symbol:
            put(column, SecurityLines::SymbolColumnText(f, symbol));
            break;
        }
    });

    // One separator per column position up to the last used column: field n is column n.
    int last = 0;
    for (int n = 1; n <= columnCount; ++n) {
        if (!columns[n].isEmpty())
            last = n;
    }
    QString line;
    for (int n = 1; n <= last; ++n) {
        if (n > 1)
            line += f.GetSeparator();
        line += columns[n];
    }
    QString text = line + lineBreak;
    if (!f.m_strEndLine.isEmpty())
        text += f.m_strEndLine + lineBreak;
    m_nLastLineLength = int(line.size() + 1 + (f.m_strEndLine.isEmpty() ? 0 : f.m_strEndLine.size() + 1)) + 1;
    // A file several securities share may hold the record already, as a line of the security.
    if (recordsAreLookedFor() && !m_bWriteAll) {
        bool placed = false;
        const QStringList fields(std::begin(columns) + 1, std::begin(columns) + 1 + last);
        const std::pair<int64_t, int64_t> day
            = dayOfFields(fields).value_or(std::pair<int64_t, int64_t>{0, std::numeric_limits<int64_t>::max()});
        m_writtenDays = widened(m_writtenDays, day.first, day.second);
        if (!placeDayRecord(line, fields, date, time, name, symbol, placed))
            return false;
        if (placed)
            return true;
        if (!stepBackOverEndLine(text))
            return false;
        const qint64 before = m_file.pos();
        writeText(text);
        noteAppendedRow(line, fields, name, symbol);
        noteAppendedDayLine(line, before);
        if (m_index)
            m_index->Take(IndexKeyOf(name, symbol), day);
        return true;
    }
    if (!stepBackOverEndLine(text))
        return false;
    writeText(text);
    return true;
}

// The text to be written next takes the place of the end line, which follows it again; a text
// Windows-1252 cannot hold turns the file to UTF-8 first, so that the end line is measured in the
// encoding it stands in.
bool CQuoteTextFile::stepBackOverEndLine(const QString &text)
{
    const CTextFormat &f = m_format;
    if (!m_utf8 && !fitsAnsi(text) && !switchToUtf8()) {
        failWrite(m_file.fileName());
        return false;
    }
    if (!f.m_strEndLine.isEmpty()) {
        const qint64 length = m_file.size();
        const qint64 mark = m_utf8 ? utf8Mark.size() : 0;
        const qint64 endBytes = encodeText(f.m_strEndLine, m_utf8).size() + 2;
        const qint64 startBytes = mark + encodeText(f.m_strStartLine, m_utf8).size() + 2;
        if (length != startBytes && length >= endBytes + mark)
            m_file.seek(length - endBytes);
    }
    return true;
}

// A line as it stands, the end line after it.
void CQuoteTextFile::writeRawLine(const QString &line)
{
    // Of any date: the dates known of the file no longer hold.
    m_writtenDays = {0, std::numeric_limits<int64_t>::max()};
    const QString text = line + lineBreak + (m_format.m_strEndLine.isEmpty() ? QString() : m_format.m_strEndLine + lineBreak);
    if (stepBackOverEndLine(text))
        writeText(text);
}

// The file's line of the record's security, date and time: by the text the writer writes for
// the security's identifying column at its place in the line (SecurityLines); where the format
// writes none, or several securities of the list write it alike, only a line the same as the
// record's is found. The same line, one to change (content is then the file with it changed, in
// the file's encoding or, for a text Windows-1252 cannot hold, all of it UTF-8 behind the mark),
// or none.
CQuoteTextFile::DayRow CQuoteTextFile::findDayRow(const QString &line, const QStringList &mine, const QString &identity,
                                                  QByteArray &content)
{
    // A line that may be another security's is never put in the record's place: only the same
    // line tells the record is stored.
    const SecurityLines::Matcher &matcher = lines().CachedMatcherFor(identity);
    const bool told = matcher.IsValid() && !m_alikeIdentities.contains(identity);
    const CTextFormat &f = m_format;
    // Many records of the security looked for in one opening of the file read it once, into an
    // index that answers without reading it again.
    constexpr int scansBeforeIndex = 8;
    if (looksUpDayLines()) {
        if (const std::optional<DayRow> row = dayRowOf(line, mine, identity, told))
            return *row;
    }
    RowIndex &index = m_rowIndex;
    if (index.identity != identity || index.told != told) {
        index = RowIndex{};
        index.identity = identity;
        index.told = told;
    }
    // Records far from the end are read once, too: a search from the end that has read as much
    // as the index would costs as much as building it, and another as much again.
    constexpr qint64 scannedBeforeIndex = 256 * 1024;
    if (!index.built && (++index.scans > scansBeforeIndex || index.scanned >= std::min(m_file.size(), scannedBeforeIndex)))
        buildRowIndex();
    if (index.built) {
        const auto found = told ? index.rows.constFind(rowKey(mine)) : index.rows.cend();
        const bool same = told ? found != index.rows.cend() && *found == line : index.lines.contains(line);
        if (same || !told || found == index.rows.cend())
            return same ? DayRow::Same : DayRow::Absent;
        // A line to change: the file is read from its end to it, as without the index.
    }
    const qint64 end = m_file.size();
    m_file.seek(0);
    const bool utf8 = m_file.read(utf8Mark.size()) == utf8Mark;
    // A line of the security holds the bytes of its identifying text (the same line, the line's
    // bytes): lines without them are passed over unread. Windows-1252 holding no such text, no
    // line holds it.
    const QString sought = told ? identity : line;
    if (!utf8 && !fitsAnsi(sought)) {
        m_file.seek(end);
        return DayRow::Absent;
    }
    const QByteArray soughtBytes = encodeText(sought, utf8);
    // From the end back, a block at a time: a record stored again is most often one of the
    // latest, and the file is read no further than its line.
    constexpr qint64 block = 64 * 1024;
    QByteArray rest;   // the start of a line whose beginning is in the block before
    qint64 at = end;
    QStringList theirs;
    qint64 foundStart = -1, foundCut = -1;
    DayRow row = DayRow::Absent;
    while (at > 0 && row == DayRow::Absent) {
        const qint64 from = std::max<qint64>(0, at - block);
        m_file.seek(from);
        const QByteArray bytes = m_file.read(at - from) + rest;
        // The first piece of a block not at the file's start may be part of a line.
        // (A negative start of the search would start it at the end.)
        const auto newlineBefore = [&bytes](qsizetype position) { return position > 0 ? bytes.lastIndexOf('\n', position - 1) : -1; };
        qsizetype stop = bytes.size();
        // A block without the sought bytes holds no line with them: only its first piece, which may
        // be part of a line begun in the block before, is carried on.
        const bool holds = bytes.contains(soughtBytes);
        if (!holds && from > 0) {
            const qsizetype first = bytes.indexOf('\n');
            rest = first < 0 ? bytes : bytes.left(first);
        }
        for (qsizetype newline = newlineBefore(stop); holds && row == DayRow::Absent; newline = newlineBefore(newline)) {
            if (newline < 0 && from > 0) {
                rest = bytes.left(stop);
                break;
            }
            const qsizetype start = newline + 1;
            qsizetype cut = stop;
            while (cut > start && bytes[cut - 1] == '\r')
                --cut;
            const QByteArrayView piece = QByteArrayView(bytes).sliced(start, cut - start);
            if (piece.contains(soughtBytes)) {
                const QString text = decodeLine(piece.toByteArray(), utf8);
                if (text == line) {
                    row = DayRow::Same;
                } else if (told && matcher.Matches(text, &theirs)) {
                    auto same = [&](const QString &column) { return fieldOf(theirs, column) == fieldOf(mine, column); };
                    if (same(f.m_strDate) && (!f.m_bTime || same(f.m_strTime))) {
                        row = DayRow::Changed;
                        foundStart = from + start;
                        foundCut = from + cut;
                    }
                }
            }
            if (newline < 0)
                break;
            stop = newline;
        }
        index.scanned += at - from;
        at = from;
        // Far from the end still, the rest is looked for in the index.
        if (row == DayRow::Absent && at > 0 && !index.built && index.scanned >= scannedBeforeIndex) {
            buildRowIndex();
            if (index.built) {
                m_file.seek(end);
                return findDayRow(line, mine, identity, content);
            }
        }
    }
    if (row == DayRow::Changed) {
        if (index.built)
            index.rows.insert(rowKey(mine), line);
        // The file with the line changed, in its encoding or, for a text Windows-1252 cannot hold,
        // all of it UTF-8 behind the mark.
        m_file.seek(0);
        const QByteArray bytes = m_file.readAll();
        if (utf8 || fitsAnsi(line)) {
            // The first line keeps the mark in front of it.
            const qsizetype from = foundStart == 0 && utf8 ? utf8Mark.size() : foundStart;
            content = bytes.left(from) + encodeText(line, utf8) + bytes.sliced(foundCut);
        } else {
            content = utf8Mark + recoded(bytes.left(foundStart)) + line.toUtf8() + recoded(bytes.sliced(foundCut));
        }
    }
    m_file.seek(end);
    return row;
}

// Files of one day without times hold a line or so of each security, and an opening takes a
// record of each of them: searching the file for each would read it once a security. Pieces are
// cut at a one-character separator only, where every column of a line is whole pieces.
bool CQuoteTextFile::looksUpDayLines() const
{
    const CTextFormat &f = m_format;
    return PathHasDate() && !f.m_bTime && f.m_strEndLine.isEmpty() && f.GetSeparator().size() == 1;
}

bool CQuoteTextFile::readDayLines()
{
    const qint64 end = m_file.size();
    if (m_dayLines.IsRead() && m_dayLines.Size() == end)
        return true;
    m_dayLines = DayFileLines(m_format.GetSeparator().front());
    m_file.seek(0);
    const QByteArray bytes = m_file.readAll();
    m_file.seek(end);
    if (bytes.size() != end)
        return false;
    const bool utf8 = bytes.startsWith(utf8Mark);
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype stop = bytes.indexOf('\n', start);
        if (stop < 0)
            stop = bytes.size();
        qsizetype cut = stop;
        while (cut > start && bytes[cut - 1] == '\r')
            --cut;
        m_dayLines.Add(decodeLine(bytes.sliced(start, cut - start), utf8));
        start = stop + 1;
    }
    m_dayLines.SetSize(end);
    return true;
}

// Looked at from the file's end, as the search reads them, the first line the same as the
// record's or of its security and date decides.
std::optional<CQuoteTextFile::DayRow> CQuoteTextFile::dayRowOf(const QString &line, const QStringList &mine,
                                                               const QString &identity, bool told)
{
    // Windows-1252 holding no such text, no line holds it, as the search finds.
    if (!m_utf8 && !fitsAnsi(told ? identity : line))
        return DayRow::Absent;
    if (!readDayLines() || (told && !m_dayLines.Answers(identity)))
        return std::nullopt;
    if (!told)
        return m_dayLines.Holds(line) ? DayRow::Same : DayRow::Absent;
    const QList<qsizetype> holding = m_dayLines.MayHold(identity);
    const SecurityLines::Matcher &matcher = lines().CachedMatcherFor(identity);
    QStringList theirs;
    for (auto n = holding.crbegin(); n != holding.crend(); ++n) {
        const QString &text = m_dayLines.At(*n);
        if (text == line)
            return DayRow::Same;
        if (matcher.Matches(text, &theirs) && fieldOf(theirs, m_format.m_strDate) == fieldOf(mine, m_format.m_strDate))
            return std::nullopt;
    }
    return DayRow::Absent;
}

// A line appended at the end the day's lines describe joins them; any other write leaves them to
// be read again.
void CQuoteTextFile::noteAppendedDayLine(const QString &line, qint64 before)
{
    if (!m_dayLines.IsRead())
        return;
    if (m_writeFailed || m_dayLines.Size() != before) {
        m_dayLines = {};
        return;
    }
    m_dayLines.Add(line);
    m_dayLines.SetSize(m_file.pos());
}

QString CQuoteTextFile::rowKey(const QStringList &fields) const
{
    const CTextFormat &f = m_format;
    return fieldOf(fields, f.m_strDate) + QChar(0) + (f.m_bTime ? fieldOf(fields, f.m_strTime) : QString());
}

// The written file read whole into the index: of a security told apart, the lines holding the
// bytes of its identifying text that are its own, by date (and time), the last of each kept as
// the search from the end finds it; else every line.
void CQuoteTextFile::buildRowIndex()
{
    RowIndex &index = m_rowIndex;
    const qint64 end = m_file.size();
    m_file.seek(0);
    const QByteArray bytes = m_file.readAll();
    m_file.seek(end);
    if (bytes.size() != end) {
        // Unread, the file is searched record by record.
        index.scans = std::numeric_limits<int>::min();
        return;
    }
    const bool utf8 = bytes.startsWith(utf8Mark);
    const auto lineAt = [&bytes, utf8](qsizetype start, qsizetype stop) {
        qsizetype cut = stop;
        while (cut > start && bytes[cut - 1] == '\r')
            --cut;
        return decodeLine(bytes.sliced(start, cut - start), utf8);
    };
    if (!index.told) {
        for (qsizetype start = 0; start < bytes.size();) {
            qsizetype stop = bytes.indexOf('\n', start);
            if (stop < 0)
                stop = bytes.size();
            if (stop > start)
                index.lines.insert(lineAt(start, stop));
            start = stop + 1;
        }
        index.built = true;
        return;
    }
    // Windows-1252 holding no such text, no line holds it.
    index.built = true;
    if (!utf8 && !fitsAnsi(index.identity))
        return;
    const SecurityLines::Matcher &matcher = lines().CachedMatcherFor(index.identity);
    const QByteArrayMatcher sought(encodeText(index.identity, utf8));
    QStringList theirs;
    for (qsizetype hit = sought.indexIn(bytes); hit >= 0;) {
        const qsizetype start = hit > 0 ? bytes.lastIndexOf('\n', hit - 1) + 1 : 0;
        qsizetype stop = bytes.indexOf('\n', hit);
        if (stop < 0)
            stop = bytes.size();
        const QString text = lineAt(start, stop);
        if (matcher.Matches(text, &theirs))
            index.rows.insert(rowKey(theirs), text);
        hit = stop < bytes.size() ? sought.indexIn(bytes, stop + 1) : -1;
    }
}

// A line appended to the written file joins the index, which a line of another security it does
// not hold ends.
void CQuoteTextFile::noteAppendedRow(const QString &line, const QStringList &fields, const QString &name,
                                     const QString &symbol)
{
    RowIndex &index = m_rowIndex;
    if (!index.built)
        return;
    if (!index.told)
        index.lines.insert(line);
    else if (lines().IdentityOf(name, symbol) == index.identity)
        index.rows.insert(rowKey(fields), line);
    else
        index = RowIndex{};
}

// A record for a file several securities share (one of a day, one for all, one per list): outside
// the span of the security's stored records, kept for the folder, it is in no file yet and is
// appended, the span widened first (a writer stopped in between leaves the span wider than what
// is stored, never narrower). Within it the file is looked through: a record
// stored the same is not stored again, one stored otherwise is changed in a new file that takes
// the file's place at Finish. placed says whether the record needs no append. False when it
// cannot be stored.
bool CQuoteTextFile::placeDayRecord(const QString &line, const QStringList &fields, int date, int time,
                                    const QString &name, const QString &symbol, bool &placed)
{
    placed = false;
    // A record of neither symbol nor name says nothing of whose it is: it is added.
    if ((symbol.isEmpty() || symbol.front() == u'|') && name.isEmpty())
        return true;
    // The span of dates (and times) the security's records were ever stored in within the folder,
    // kept in its "tk_ld": a record outside it is in no file yet, unless the file held lines
    // before the spans were kept for it.
    // Files of one day each take the records of many securities in turn, each file opened once
    // for them all: their folder's spans are named once for every file.
    if (m_spanFolder.first != m_strPath) {
        QString folder = spanFolderOf(m_strPath);
        if (folder != m_spanFolder.second)
            m_spanFiles.clear();
        m_spanFolder = {m_strPath, std::move(folder)};
    }
    if (m_spanFiles.size() > 65536)
        m_spanFiles.clear();
    auto named = m_spanFiles.constFind({symbol, name});
    if (named == m_spanFiles.cend()) {
        const QString key = spanKey(symbol, name);
        named = m_spanFiles.insert({symbol, name}, {key, m_spanFolder.second + key + daySpanSuffix});
    }
    const auto [security, spanFile] = *named;
    const int64_t stamp = stampOf(date, m_format.m_bTime ? time : 0);
    bool within = false;
    if (!heldSpanHolds(spanFile, security, stamp, within) && !widenDaySpan(spanFile, stamp, within)) {
        failWrite(spanFile);
        return false;
    }
    // Outside the spans, a record is looked for only where the file's index says the security's
    // lines may hold its day: the file is the record of what is stored.
    if (!within && m_index && !m_index->MayHold(IndexKeyOf(name, symbol), stamp))
        return true;
    // A file that holds no line of the security any more takes its records as they come.
    if (m_bOthersOnly)
        return true;
    QByteArray content;
    const DayRow row = findDayRow(line, fields, lines().IdentityOf(name, symbol), content);
    if (row == DayRow::Absent)
        return true;
    placed = true;
    if (row == DayRow::Same)
        return true;
    if (m_strFresh.isEmpty()) {
        m_file.close();
        // The new file holds the same lines, so the index stays.
        RowIndex index = std::exchange(m_rowIndex, {});
        if (!openFresh(m_strPath, m_strFresh, gatheredSlot)) {
            m_strFresh.clear();
            failWrite(m_strPath);
            return false;
        }
        m_rowIndex = std::move(index);
    } else if (!m_file.resize(0) || !m_file.seek(0)) {
        failWrite(m_file.fileName(), m_file.errorString());
        return false;
    }
    m_dayLines = {};
    writeBytes(content);
    m_utf8 = content.startsWith(utf8Mark);
    return !m_writeFailed;
}

QString CQuoteTextFile::DaySpanFileOf(const QString &folder, const QString &name, const QString &symbolText)
{
    return folder + u'/' + lastDateFolder + u'/' + spanKey(symbolText, name) + daySpanSuffix;
}

bool CQuoteTextFile::joinDaySpan(const MetaStockFile &fromLock, const MetaStockFile &toLock, const QString &to)
{
    // A span that does not read as one may have held any day: every day is searched for then.
    const auto marksOf = [](const MetaStockFile &lock) {
        if (lock.Length() == 0)
            return SpanMarks{};
        return readSpanMarks(lock).value_or(SpanMarks{{0, std::numeric_limits<int64_t>::max()}, {0, -1}});
    };
    const auto join = [](std::pair<int64_t, int64_t> one, std::pair<int64_t, int64_t> other) {
        return other.first > other.second ? one : widened(one, other.first, other.second);
    };
    const SpanMarks moved = marksOf(fromLock);
    const SpanMarks kept = marksOf(toLock);
    // Days being stored stay marked so under the new texts: looked for, and fetched again.
    const SpanMarks joined{join(moved.stored, kept.stored), join(moved.pending, kept.pending)};
    const std::pair<int64_t, int64_t> hull = joined.Hull();
    return hull.first > hull.second || writeDaySpan(to, joined.stored, joined.pending);
}

int CQuoteTextFile::StoredThrough(const QString &spanFile)
{
    QFile file(spanFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<SpanMarks> marks = spanMarksOfText(file.read(128));
    if (!marks || marks->stored.first > marks->stored.second)
        return 0;
    int64_t day = marks->stored.second / 1000000;
    if (marks->pending.first <= marks->pending.second) {
        // The calendar day before the first being stored (the last of March before the first of April).
        CDate before(QString::number(marks->pending.first / 1000000));
        before.SubtractDays(1);
        day = std::min<int64_t>(day, before.ToInt());
    }
    // A span made up where none could be read may hold any day: it tells nothing.
    return day > 0 && day <= 99991231 ? int(day) : 0;
}

int CQuoteTextFile::BeingStoredBefore(const QString &spanFile)
{
    const std::optional<SpanMarks> marks = readSpanMarks(spanFile);
    if (!marks || marks->pending.first > marks->pending.second)
        return 0;
    CDate before(QString::number(marks->pending.first / 1000000));
    before.SubtractDays(1);
    const int day = before.ToInt();
    return day > 0 && day <= 99991231 ? day : 0;
}

bool CQuoteTextFile::FirstStoreUnfinished(const QString &spanFile)
{
    const QFileInfo span(spanFile);
    return span.exists() && span.size() == 0 && QFileInfo::exists(markOf(spanFile));
}

// A span that cannot be read is made again from the files the layout writes in the folder: the
// dates of the files of one day each, or of the lines of the file written, where the name holds
// no date. Wider than what the security stored, never narrower.
QList<std::pair<int, QString>> CQuoteTextFile::DayFilesLike(const QString &path, int date)
{
    // The file names its date: the other files of the layout name theirs at its place.
    const QFileInfo info(path);
    const QString dateText = QString::number(date);
    const qsizetype at = info.fileName().lastIndexOf(dateText);
    if (at < 0)
        return {};
    const QString before = info.fileName().left(at);
    const QString after = info.fileName().mid(at + dateText.size());
    QList<std::pair<int, QString>> files;
    for (const QString &name : QDir(info.path()).entryList(QDir::Files | QDir::Hidden)) {
        if (name.size() != before.size() + dateText.size() + after.size() || !name.startsWith(before) || !name.endsWith(after))
            continue;
        bool digits = false;
        const int day = QStringView(name).sliced(before.size(), dateText.size()).toInt(&digits);
        if (digits && day > 0)
            files.append({day, info.path() + u'/' + name});
    }
    return files;
}

std::pair<int64_t, int64_t> CQuoteTextFile::rebuiltSpan(const QString &path, int date)
{
    if (!PathHasDate())
        return m_file.isOpen() && path == m_strPath ? datesInFile() : std::pair<int64_t, int64_t>{0, std::numeric_limits<int64_t>::max()};
    if (!QFileInfo(path).fileName().contains(QString::number(date)))
        return {0, std::numeric_limits<int64_t>::max()};
    std::pair<int64_t, int64_t> span{0, -1};
    // A file no longer than its start lines (and a byte-order mark) holds no record: it says
    // nothing of a day stored, as the file just made for the record.
    const QString &start = m_format.m_strStartLine;
    const qint64 startBytes = start.isEmpty() ? 0 : start.toUtf8().size() + 2 * (start.count(QLatin1String("\\L")) + 1) + 3;
    for (const auto &[day, file] : DayFilesLike(path, date)) {
        if (QFileInfo(file).size() <= startBytes)
            continue;
        const std::pair<int64_t, int64_t> whole{stampOf(day, 0), stampOf(day, lastTimeOfDay)};
        span = span.first > span.second ? whole : std::pair{std::min(span.first, whole.first), std::max(span.second, whole.second)};
    }
    return span;
}

bool CQuoteTextFile::newToFolder(bool made, const QString &spanFile, QString &failure)
{
    // Made just now where spans were always kept, of a security that never had one there (the file
    // made is no span yet): no file of the folder is read to rebuild its span.
    const bool fresh = made && keepsEverySpan(spanFile) && !QFileInfo::exists(markOf(spanFile));
    failure = markSpanKept(spanFile);
    return fresh && failure.isEmpty();
}

bool CQuoteTextFile::keepsEverySpan(const QString &spanFile)
{
    return QFileInfo::exists(QFileInfo(spanFile).path() + u'/' + spansKeptMark);
}

QString CQuoteTextFile::markSpanKept(const QString &spanFile)
{
    if (QFileInfo::exists(markOf(spanFile)))
        return {};
    return SideFiles::Write(markOf(spanFile), QByteArray());
}

void CQuoteTextFile::ForgetSpanMark(const QString &spanFile)
{
    QFile::remove(markOf(spanFile));
}

QString CQuoteTextFile::SpanMarkOf(const QString &spanFile)
{
    return markOf(spanFile);
}

bool CQuoteTextFile::spanWasKept(const QString &spanFile)
{
    return QFileInfo::exists(spanFile) || QFileInfo::exists(markOf(spanFile));
}

QString CQuoteTextFile::spanFolderOf(const QString &path)
{
    return QFileInfo(path).path() + u'/' + lastDateFolder + u'/';
}

QString CQuoteTextFile::spanFileOf(const QString &path, const QString &key)
{
    return spanFolderOf(path) + key + daySpanSuffix;
}

bool CQuoteTextFile::BeginSecurityRecords(const QString &firstPath, const QString &name, const QString &symbolText,
                                          int firstDate, int lastDate)
{
    if (!recordsAreLookedFor() || (symbolText.section(u'|', 0, 0).isEmpty() && name.isEmpty()) || firstDate > lastDate)
        return true;
    const QString key = spanKey(symbolText, name);
    const int64_t first = stampOf(firstDate, 0);
    const int64_t last = stampOf(lastDate, lastTimeOfDay);
    // Taken before any file of the records, as a writer of one record takes its file first and
    // then the span: the two never wait for each other.
    const QString spanFile = spanFileOf(ReservedNameRule(firstPath), key);
    const auto [at, added] = m_held.try_emplace(spanFile);
    HeldSpan &held = at->second;
    if (!added) {
        // The security's records twice among those held: the second ones may meet the first in
        // their files, so every record of it is looked for.
        held.loose = true;
        held.first = std::min(held.first, first);
        held.last = std::max(held.last, last);
        if (!held.lock.IsOpen())
            return false;
        const std::optional<SpanMarks> read = readSpanMarks(spanFile);
        SpanMarks wider = read.value_or(SpanMarks{held.before, {0, -1}});
        if (!wider.Holds(first, last))
            wider.pending = widened(wider.pending, first, last);
        return (read && wider == *read) || writeDaySpan(spanFile, wider.stored, wider.pending);
    }
    held.key = key;
    held.first = first;
    held.last = last;
    bool made = false;
    if (!lockFile(held.lock, spanFile, MetaStockFile::Lock::Exclusive, true, &made)) {
        m_held.erase(at);
        return false;
    }
    const std::optional<SpanMarks> read = readSpanMarks(held.lock);
    QString markFailure;
    const bool fresh = !read && newToFolder(made, spanFile, markFailure);
    if (!markFailure.isEmpty()) {
        // Stored one by one, each record then tells the failure.
        m_held.erase(at);
        return false;
    }
    if (fresh) {
        // The span is written once, as the records are stored: where the writer stops before, the
        // empty span file and the mark beside it have the next writer look for its days.
        held.fresh = true;
        return true;
    }
    // A span file missing, empty or unreadable (deleted, or of a folder written before spans were
    // kept) is made again from the files: never read as nothing stored.
    SpanMarks wider = read.value_or(SpanMarks{rebuiltSpan(ReservedNameRule(firstPath), firstDate), {0, -1}});
    held.before = wider.Hull();
    if (!wider.Holds(first, last))
        wider.pending = widened(wider.pending, first, last);
    if ((!read || wider != *read) && !writeDaySpan(spanFile, wider.stored, wider.pending)) {
        m_held.erase(at);
        return false;
    }
    return true;
}

std::map<QString, QString> CQuoteTextFile::EndSecurityRecords()
{
    // The records are in their files now (unless a write failed): each span takes them in.
    const bool stored = !std::exchange(m_heldWriteFailed, false);
    std::map<QString, QString> unsettled;
    for (auto &[spanFile, held] : m_held) {
        if (!stored)
            break;
        // A span let go meanwhile may have been widened by another writer for records of its own.
        const bool alone = held.lock.IsOpen();
        if (!alone && !lockFile(held.lock, spanFile, MetaStockFile::Lock::Exclusive, false))
            continue;
        // Unsettled, the records stay marked and are looked for: nothing is lost, but it is told.
        if (!settleSpan(spanFile, {held.first, held.last}, alone, held.fresh))
            unsettled.emplace(spanFile, systemReason(spanFile));
    }
    m_held.clear();
    return unsettled;
}

void CQuoteTextFile::releaseHeldSpans()
{
    // Once let go, another writer may store the securities' records within the spans widened for
    // them: from then on every record of them is looked for in its file.
    for (auto &[spanFile, held] : m_held) {
        if (held.lock.IsOpen())
            held.loose = true;
        held.lock.Close();
    }
}

// Whether a span held for a security's records decides on the stamp; within then says whether
// it lies in what was stored before them.
bool CQuoteTextFile::heldSpanHolds(const QString &spanFile, const QString &key, int64_t stamp, bool &within)
{
    const auto at = m_held.find(spanFile);
    if (at == m_held.end())
        return false;
    const HeldSpan &held = at->second;
    if (key != held.key || stamp < held.first || stamp > held.last)
        return false;
    within = held.loose || (stamp >= held.before.first && stamp <= held.before.second);
    return true;
}

// The span file's content replaced whole by the span, under its lock: a new file beside it, on
// the disk, takes its place, so that a writer stopped at any moment leaves the span it had or
// the wider one.
bool CQuoteTextFile::writeDaySpan(const QString &spanFile, std::pair<int64_t, int64_t> span,
                                  std::pair<int64_t, int64_t> pending, bool onDisk)
{
    // Through a link the file it names takes the span, and the link stays.
    const QString target = FileWrites::WriteTarget(spanFile);
    const QString fresh = FileWrites::CreateReplacement(target, sortedSlot);
    if (fresh.isEmpty())
        return false;
    QByteArray text = QByteArray::number(span.first) + "\r\n" + QByteArray::number(span.second) + "\r\n";
    if (pending.first <= pending.second)
        text += QByteArray::number(pending.first) + "\r\n" + QByteArray::number(pending.second) + "\r\n";
    QFile file(fresh);
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.write(text.constData(), FileWrites::Allowed(text.size(), spanFile)) == text.size() && file.flush()
                         && (!onDisk || ::fsync(file.handle()) == 0);
    file.close();
    if (written)
        MetaStockFile::PassStep(MetaStockFile::Step::CopyWritten, spanFile);
    const bool replaced
        = written && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) == 0;
    if (!replaced)
        QFile::remove(fresh);
    FileWrites::ForgetGoneReplacements(target);
    return replaced;
}

// The span file made empty for the records, under its lock, takes their span in place, in one
// small write: a writer stopped leaves it empty, as it was, which has the next writer look for
// the security's days, or whole; a write cut short is taken back. No file is made and none
// removed for it, as replacing it would.
bool CQuoteTextFile::writeFreshSpan(const QString &spanFile, std::pair<int64_t, int64_t> span)
{
    const QByteArray text = QByteArray::number(span.first) + "\r\n" + QByteArray::number(span.second) + "\r\n";
    QFile file(spanFile);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    // Written meanwhile (it was let go), it is replaced whole as any other span.
    if (file.size() != 0) {
        file.close();
        return writeDaySpan(spanFile, span, {0, -1}, false);
    }
    if (file.write(text.constData(), FileWrites::Allowed(text.size(), spanFile)) == text.size())
        return true;
    file.resize(0);
    return false;
}

// The security's span is read, widened to take the stamp and written back as one change under
// the span file's lock, so that runs storing the security into files of other days at the same
// time each widen the span the other left: it never ends narrower than what they stored.
// within says the stamp was in the span already (nothing is written then). False when the span
// cannot be locked or written.
bool CQuoteTextFile::widenDaySpan(const QString &spanFile, int64_t stamp, bool &within)
{
    MetaStockFile lock;
    bool made = false;
    if (!lockFile(lock, spanFile, MetaStockFile::Lock::Exclusive, true, &made))
        return false;
    const std::optional<SpanMarks> read = readSpanMarks(lock);
    QString markFailure;
    const bool fresh = !read && newToFolder(made, spanFile, markFailure);
    if (!markFailure.isEmpty()) {
        failWrite(markOf(spanFile), markFailure.section(QStringLiteral(": "), -1));
        return false;
    }
    SpanMarks wider = read.value_or(
        SpanMarks{fresh ? std::pair<int64_t, int64_t>{0, -1} : rebuiltSpan(m_strPath, int(stamp / 1000000)), {0, -1}});
    const std::pair<int64_t, int64_t> hull = wider.Hull();
    within = stamp >= hull.first && stamp <= hull.second;
    if (!wider.Holds(stamp, stamp)) {
        wider.pending = widened(wider.pending, stamp, stamp);
        const auto [at, added] = m_widened.try_emplace(spanFile, stamp, stamp);
        if (!added)
            at->second = widened(at->second, stamp, stamp);
    }
    return (read && wider == *read) || writeDaySpan(spanFile, wider.stored, wider.pending);
}

void CQuoteTextFile::settleWidenedSpans(bool stored)
{
    const std::map<QString, std::pair<int64_t, int64_t>> widenedSpans = std::exchange(m_widened, {});
    if (!stored)
        return;
    for (const auto &[spanFile, records] : widenedSpans) {
        MetaStockFile lock;
        if (!lockFile(lock, spanFile, MetaStockFile::Lock::Exclusive, false))
            continue;
        if (!settleSpan(spanFile, records, true))
            failWrite(spanFile);
    }
}

bool CQuoteTextFile::settleSpan(const QString &spanFile, std::pair<int64_t, int64_t> records, bool marksTheirs, bool fresh)
{
    // A span made for these records, still empty, takes them alone.
    const std::optional<SpanMarks> read = readSpanMarks(spanFile);
    if (!read && !fresh)
        return true;
    SpanMarks settled = read.value_or(SpanMarks{});
    settled.stored = widened(settled.stored, records.first, records.second);
    // Records still marked that are not these may be another writer's, or a stopped one's.
    if (marksTheirs && records.first <= settled.pending.first && settled.pending.second <= records.second)
        settled.pending = {0, -1};
    if (!read && fresh)
        return writeFreshSpan(spanFile, settled.stored);
    // Not waited onto the disk: a span lost with the machine is the one marking these records,
    // which are then looked for, or none, which has them looked for too.
    return (read && settled == *read) || writeDaySpan(spanFile, settled.stored, settled.pending, false);
}

bool CQuoteTextFile::Finish(bool saveState)
{
    m_rowIndex = {};
    m_dayLines = {};
    if (!m_strFresh.isEmpty()) {
        finishReplacement();
        carryKnownDates(!m_writeFailed && !m_bFailed);
        noteStored(!m_writeFailed && !m_bFailed);
        return !m_writeFailed;
    }
    if (m_file.isOpen() && !m_file.flush())
        failWrite(m_file.fileName(), m_file.errorString());
    m_file.close();
    carryKnownDates(!m_writeFailed && !m_bFailed);
    // The last date moves on only once the records up to it are in the file; a file that was
    // not opened (another run's, maybe) keeps the last date it has.
    if (saveState && !m_writeFailed && !m_bFailed)
        saveLastDate();
    if (m_writeFailed && m_bMadeFile) {
        // The file made for the first records holds a part of them at most.
        removeMadeFile();
    }
    m_bMadeFile = false;
    if (!m_writeFailed && !m_bFailed)
        saveIndex();
    // The spans claim the records only now that the file and its last date are written: a
    // failure of either leaves them marked as being stored, as the file removed leaves them.
    noteStored(!m_writeFailed && !m_bFailed);
    // Older records that could not be gathered apart were not stored: the last date stays.
    m_bRewrite = false;
    m_bGathering = false;
    m_lock.Close();
    return !m_writeFailed && !m_bFailed;
}

// The spans take in the records stored beyond them once these are in the file; the file's lock
// is still held, as when they were widened.
void CQuoteTextFile::noteStored(bool stored)
{
    if (!stored && !m_held.empty())
        m_heldWriteFailed = true;
    settleWidenedSpans(stored);
    if (std::exchange(m_endHeldAtFinish, false)) {
        for (const auto &[spanFile, reason] : EndSecurityRecords())
            failWrite(spanFile, reason);
    }
}

bool CQuoteTextFile::saveLastDate()
{
    // A file of one day keeps the date it says: only the last line's length would change.
    if (recordsAreLookedFor() && m_lastDateOnDisk == stampOf(m_nLastDate, m_nLastTime))
        return true;
    m_lastDateOnDisk.reset();
    const QString lastDateFile = GetLastDateFile();
    if (!makeFolder(QFileInfo(lastDateFile).path())) {
        failWrite(QFileInfo(lastDateFile).path());
        return false;
    }
    // Written after the file's data, with the file's identity: a last-date file that no longer
    // describes its file (a writer stopped before it, the file changed or put back) is not taken.
    const QByteArray text = (IntToText(m_nLastDate) + lineBreak + IntToText(m_nLastTime) + lineBreak
                             + IntToText(m_nLastLineLength) + lineBreak)
                                .toLatin1()
                            + TextFileIndex::StampOf(FileWrites::IdentityOf(m_strPath)) + "\r\n";
    if (!m_held.empty() && PathHasDate()) {
        // A file of one day among a security's many: the new content takes the place whole, so
        // a writer stopped at any moment leaves one or the other, without waiting for the disk
        // once a record (a record's file is not waited for either). Written under the file's
        // lock, the new file's name is the lock holder's.
        const QString target = FileWrites::WriteTarget(lastDateFile);
        const QString fresh = FileWrites::ReplacementName(target, sortedSlot);
        QFile file(fresh);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                             && file.write(text.constData(), FileWrites::Allowed(text.size(), lastDateFile)) == text.size();
        const QString reason = written ? QString() : shortWriteReason(file);
        file.close();
        if (!written || ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0) {
            failWrite(lastDateFile, written ? qt_error_string(errno) : reason);
            QFile::remove(fresh);
            return false;
        }
        return true;
    }
    QSaveFile file(lastDateFile);
    if (!file.open(QIODevice::WriteOnly)) {
        failWrite(lastDateFile, file.errorString());
        return false;
    }
    if (file.write(text.constData(), FileWrites::Allowed(text.size(), lastDateFile)) != text.size()) {
        failWrite(lastDateFile, shortWriteReason(file));
        file.cancelWriting();
    }
    if (!file.commit()) {
        failWrite(lastDateFile, file.errorString());
        return false;
    }
    return true;
}

bool CQuoteTextFile::readLine(QString &line)
{
    if (!m_reader.isOpen() || m_reader.atEnd())
        return false;
    QByteArray bytes = m_reader.readLine();
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    line = decodeLine(bytes, m_readUtf8);
    return true;
}

bool CQuoteTextFile::readRecordFields(QStringList &fields)
{
    QString line;
    for (;;) {
        if (!readLine(line))
            return false;
        // Blank lines and the end line that closes the file are no records.
        if (line.isEmpty() || line == m_format.m_strEndLine)
            continue;
        if (!m_bReadOnlySecurity)
            break;
        if (lines().CachedMatcherFor(m_readIdentity).Matches(line, &fields))
            return true;
    }
    // Fields keep their positions, empty ones included, as the writer lays them out; a name
    // holding the separator stays whole.
    fields = lines().Fields(line);
    return true;
}

QString CQuoteTextFile::fieldOf(const QStringList &fields, const QString &column)
{
    const int n = columnOf(column);
    return n > 0 ? fields.value(n - 1) : QString();
}

QString CQuoteTextFile::unquoted(const QString &text)
{
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

QString CQuoteTextFile::symbolForRewrite(const QString &symbol) const
{
    // The writer takes the alternate symbol after "|" when hyphens are on; the one read back is it.
    return m_format.m_bUseHyphens ? symbol + u'|' + symbol : symbol;
}

QString CQuoteTextFile::matchFileName(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    // The split tool names a file from the template as typed; the writer stored it in capitals.
    const QFileInfo info(path);
    const QStringList names = QDir(info.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return info.path() + u'/' + name;
    }
    return path;
}

bool CQuoteTextFile::FileExists(const QString &path)
{
    return QFileInfo::exists(matchFileName(ReservedNameRule(path)));
}

bool CQuoteTextFile::OpenForReading(const QString &pathText)
{
    const QString path = matchFileName(ReservedNameRule(pathText));
    m_reader.close();
    m_readLock.Close();
    m_openFailure.clear();
    // Shared with other readers; a writer's change is waited for, so it is read whole.
    if (!lockFile(m_readLock, path, MetaStockFile::Lock::Shared, false))
        return false;
    if (!openReader(path)) {
        m_readLock.Close();
        return false;
    }
    return true;
}

// Opens path for reading without a lock of its own: the caller holds one, or the file is its own.
bool CQuoteTextFile::openReader(const QString &path)
{
    m_reader.close();
    m_readStartLines.clear();
    m_reader.setFileName(path);
    if (!m_reader.open(QIODevice::ReadOnly))
        return false;
    std::function<void(const QString &)> hook;
    {
        const QMutexLocker locked(&readHookMutex);
        hook = readHook;
    }
    if (hook)
        hook(path);
    m_readUtf8 = m_reader.peek(utf8Mark.size()) == utf8Mark;
    if (!m_format.m_strStartLine.isEmpty()) {
        CStringArrayEx pieces;
        SplitText(m_format.m_strStartLine, pieces, QStringLiteral("\\L"));
        QString skipped;
        for (int i = 0; i < pieces.size(); ++i) {
            if (readLine(skipped))
                m_readStartLines.append(skipped);
        }
    }
    return true;
}

bool CQuoteTextFile::ReadRecord(QString &date, QString &time, QString &open, QString &high, QString &low,
                                QString &close, QString &volume, QString &name, QString &symbol)
{
    QStringList fields;
    if (!readRecordFields(fields))
        return false;
    date = fieldOf(fields, m_format.m_strDate);
    time = fieldOf(fields, m_format.m_strTime);
    open = fieldOf(fields, m_format.m_strOpen);
    high = fieldOf(fields, m_format.m_strHigh);
    low = fieldOf(fields, m_format.m_strLow);
    close = fieldOf(fields, m_format.m_strClose);
    volume = fieldOf(fields, m_format.m_strVolume);
    name = fieldOf(fields, m_format.m_strName);
    symbol = fieldOf(fields, m_format.m_strSymbol);
    return true;
}

bool CQuoteTextFile::ReadRecordValues(QString &date, int &time, double &open, double &high, double &low,
                                      double &close, double &volume, QString &name, QString &symbol)
{
    QString t, o, h, l, c, v;
    // A line with a number that is out of range or not finite is the line's error: it is
    // counted and passed over, never handed on as a value.
    while (ReadRecord(date, t, o, h, l, c, v, name, symbol)) {
        if (TextToIntChecked(t, time) && numberOf(o, open) && numberOf(h, high) && numberOf(l, low)
            && numberOf(c, close) && numberOf(v, volume))
            return true;
        ++m_rejectedLines;
    }
    return false;
}

bool CQuoteTextFile::numberOf(const QString &field, double &value) const
{
    // Values are stored as singles: one beyond their range would be stored as an infinity.
    return TextToDoubleChecked(m_format.GetSeparator() != u"," ? CommaToPoint(field) : field, value)
        && std::fabs(value) <= double(std::numeric_limits<float>::max());
}

double CQuoteTextFile::numberOf(const QString &field) const
{
    // A "," is a decimal sign unless it separates the columns.
    return TextToDouble(m_format.GetSeparator() != u"," ? CommaToPoint(field) : field);
}

void CQuoteTextFile::ReadOnlySecurity(const QString &name, const QString &symbolText)
{
    m_bReadOnlySecurity = true;
    m_readIdentity = lines().IdentityOf(name, symbolText);
}

void CQuoteTextFile::CloseReader()
{
    m_bReadOnlySecurity = false;
    m_reader.close();
    m_readLock.Close();
}

QString CQuoteTextFile::CommaToPoint(const QString &text)
{
    return QString(text).replace(u',', u'.');
}

void CQuoteTextFile::RewriteFile(const QString &path)
{
    if (PathHasDate() || !lockFile(m_lock, path, MetaStockFile::Lock::Exclusive, false))
        return;
    rewriteInto(path, path);
    m_lock.Close();
}

// The records of the sources, sorted, each date once (of equal dates the one read last), replace
// the file at path (itself a source, or not), under the lock of path that the caller holds; a
// gathered source goes before the new file takes the file's place. False when the file at path
// stays as it was.
bool CQuoteTextFile::rewriteInto(const QStringList &sources, const QString &path, const QString &gathered)
{
    if (PathHasDate())
        return false;
    struct Row { int date; QString time; double open, high, low, close, volume; float unadjusted, split, dividend; };
    QList<Row> rows;
    // Lines whose date does not read are no records to sort, but they are the user's: they stay
    // as they stand, ahead of the sorted records.
    QStringList unreadable;
    QString name, symbol;
    const CTextFormat &f = m_format;
    // Without a date pattern the writer wrote the plain YYYYMMDD digits.
    const QString datePattern = f.m_strDateFormat.isEmpty() ? QStringLiteral("YYYYMMDD") : f.m_strDateFormat;
    QStringList fields;
    QStringList startLines;
    for (const QString &source : sources) {
        if (!openReader(source))
            return false;
        // The file keeps the start lines it had.
        if (source == sources.first())
            startLines = m_readStartLines;
        while (readRecordFields(fields)) {
            auto number = [&fields](const QString &column) { return TextToDouble(CommaToPoint(fieldOf(fields, column))); };
            Row row;
            row.date = DateTimeTexts::ParseDateByPattern(unquoted(fieldOf(fields, f.m_strDate)), datePattern);
            row.time = fieldOf(fields, f.m_strTime);
            row.open = number(f.m_strOpen);
            row.high = number(f.m_strHigh);
            row.low = number(f.m_strLow);
            row.close = number(f.m_strClose);
            row.volume = number(f.m_strVolume);
            row.unadjusted = float(number(f.m_strUnAdClose));
            row.split = float(number(f.m_strSplit));
            row.dividend = float(number(f.m_strDividend));
            if (f.m_bName)
                name = unquoted(fieldOf(fields, f.m_strName));
            if (f.m_bSymbol)
                symbol = symbolForRewrite(unquoted(fieldOf(fields, f.m_strSymbol)));
            if (row.date > 0)
                rows.append(row);
            else
                unreadable.append(fields.join(f.GetSeparator()));
        }
        CloseReader();
    }
    // Sorted by date (and time text with a time column) keeping file order among equals; of
    // equal keys the one written last survives.
    const bool withTime = f.m_bTime == 1;
    std::stable_sort(rows.begin(), rows.end(), [withTime](const Row &a, const Row &b) {
        if (a.date != b.date)
            return a.date < b.date;
        return withTime && a.time < b.time;
    });
    QList<Row> kept;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool sameAsNext = i + 1 < rows.size() && rows[i].date == rows[i + 1].date
            && (!withTime || rows[i].time == rows[i + 1].time);
        if (!sameAsNext)
            kept.append(rows[i]);
    }
    // The sorted records go to a new file beside the old one, which is replaced only once the new
    // one is written whole: a failure leaves the file as it was.
    if (!startLines.isEmpty())
        m_format.m_strStartLine = startLines.join(QStringLiteral("\\L"));
    QString fresh;
    if (!openFresh(path, fresh, sortedSlot))
        return false;
    writeStartLines(m_format.m_strStartLine);
    // Each line goes with the end line after it, which the next line's write steps back over.
    for (const QString &line : std::as_const(unreadable))
        writeRawLine(line);
    m_bWriteAll = true;
    for (const Row &row : kept)
        WriteRecord(row.date, QString(), 0, row.time, row.open, row.high, row.low, row.close, row.volume, name,
                    symbol, row.unadjusted, row.split, row.dividend);
    m_bWriteAll = false;
    m_bRewrite = false;
    return replaceWithFresh(fresh, path, gathered);
}

// A new empty file beside path, named by its slot (or, where that name is taken, a name of its
// own, so that two writers never write into one), with the mode of the file it is to replace.
bool CQuoteTextFile::openFresh(const QString &path, QString &fresh, int slot)
{
    m_rowIndex = {};
    m_dayLines = {};
    m_file.close();
    m_writeFailed = false;
    // Beside the file a link names, so that the new file takes that one's place and the link stays.
    fresh = FileWrites::CreateReplacement(FileWrites::WriteTarget(path), slot);
    if (fresh.isEmpty())
        return false;
    QFile::setPermissions(fresh, QFileInfo(path).permissions());
    m_file.setFileName(fresh);
    if (!m_file.open(QIODevice::ReadWrite)) {
        QFile::remove(fresh);
        return false;
    }
    // Empty: it is Windows-1252 until a text needs more.
    m_ownFile = true;
    m_utf8 = false;
    return true;
}

// The new file written beside path takes its place once it is on the disk whole (a gathered
// file whose records it holds removed first). The last date never runs ahead of the file: one
// that goes back is stored before the rename, one that goes on after it; the new file is locked
// from before the rename until then, so a writer that opens the file meanwhile waits and reads
// the last date that goes with it. False, with the new file gone and path as it was, when any
// write failed.
bool CQuoteTextFile::replaceWithFresh(const QString &fresh, const QString &path, const QString &gathered)
{
    bool written = m_file.flush() && !m_writeFailed && ::fsync(m_file.handle()) == 0;
    if (!written)
        failWrite(fresh, m_file.error() != QFileDevice::NoError ? m_file.errorString() : QString());
    m_file.close();
    m_strPath = path;
    MetaStockFile newLock;
    newLock.KeepNoJournal();
    if (written) {
        if (!gathered.isEmpty())
            QFile::remove(gathered);
        MetaStockFile::PassStep(MetaStockFile::Step::CopyWritten, path);
        newLock.Open(fresh, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
        int date = 0, time = 0, length = 0;
        if (readLastDate(GetLastDateFile(), date, time, length) && stampOf(m_nLastDate, m_nLastTime) < stampOf(date, time))
            written = saveLastDate();
    }
    const QString target = FileWrites::WriteTarget(path);
    if (!written || ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0) {
        if (written)
            failWrite(path, qt_error_string(errno));
        QFile::remove(fresh);
        FileWrites::ForgetGoneReplacements(target);
        return false;
    }
    FileWrites::SyncFolderOf(target);
    // A last date that cannot be stored is a failed write, noted by saveLastDate itself.
    saveLastDate();
    // A new file named apart is gone now, and with it the need to note it.
    FileWrites::ForgetGoneReplacements(target);
    return true;
}

bool CQuoteTextFile::SplitFile(const QString &pathText, double first, double second, int fromDate, int toDate,
                               const QString &name, const QString &symbolText)
{
    // Of a file several securities share, the security's lines alone are split; where its lines
    // cannot be found, none is.
    const bool shared = SharesFiles();
    const SecurityLines::Matcher matcher = lines().MatcherFor(lines().IdentityOf(name, symbolText));
    if (shared && !matcher.IsValid())
        return false;
    const QString path = matchFileName(ReservedNameRule(pathText));
    // The split is one change of the file, its copy and last date included.
    m_openFailure.clear();
    if (!lockFile(m_lock, path, MetaStockFile::Lock::Exclusive, false))
        return false;
    struct Unlock { MetaStockFile &lock; ~Unlock() { lock.Close(); } } unlock{m_lock};
    const QString old = FileWrites::SplitCopyOf(path);
    QFile::remove(old);
    if (!QFile::copy(path, old))
        return false;
    // The dates stay as they are, so the last-date file keeps what the downloads wrote.
    m_strPath = path;
    readLastDateFile();
    {
        QFile current(path);
        if (current.open(QIODevice::ReadOnly))
            catchUpLastDate(current);
    }
    const int lastDate = m_nLastDate;
    const int lastTime = m_nLastTime;
    // The copy is opened first, so that the new file starts with the start lines the old one had.
    if (!openReader(old))
        return false;
    const QString formatStartLine = m_format.m_strStartLine;
    if (!m_readStartLines.isEmpty())
        m_format.m_strStartLine = m_readStartLines.join(QStringLiteral("\\L"));
    // The split file is written beside the old one and replaces it only once it is written
    // whole: on a full disk the file stays as it was and the split reports its failure.
    QString fresh;
    const bool opened = openFresh(path, fresh, sortedSlot);
    if (opened)
        writeStartLines(m_format.m_strStartLine);
    m_format.m_strStartLine = formatStartLine;
    if (!opened) {
        CloseReader();
        return false;
    }
    const double splitPriceFactor = second / first;
    const double splitVolumeFactor = first / second;
    const CTextFormat &f = m_format;
    const QString datePattern = f.m_strDateFormat.isEmpty() ? QStringLiteral("YYYYMMDD") : f.m_strDateFormat;
    // Every record is written, whatever the last-date file says: the split rewrites the whole file.
    m_bWriteAll = true;
    QString line;
    QStringList fields;
    while (readLine(line)) {
        if (line.isEmpty() || line == f.m_strEndLine)
            continue;
        if (!shared) {
            fields = lines().Fields(line);
        } else if (!matcher.Matches(line, &fields)) {
            writeRawLine(line);
            continue;
        }
        // Texts go back as they were read: the date and time texts, name and symbol unchanged,
        // the columns that are no prices or volume with their values.
        const QString time = fieldOf(fields, f.m_strTime);
        const QString dateText = unquoted(fieldOf(fields, f.m_strDate));
        const int date = DateTimeTexts::ParseDateByPattern(dateText, datePattern);
        const bool inRange = fromDate < 0 || (date >= fromDate && date <= toDate);
        const double priceFactor = inRange ? splitPriceFactor : 1.0;
        const double volumeFactor = inRange ? splitVolumeFactor : 1.0;
        WriteRecord(0, dateText, TextToInt(unquoted(time)), time,
                    numberOf(fieldOf(fields, f.m_strOpen)) * priceFactor,
                    numberOf(fieldOf(fields, f.m_strHigh)) * priceFactor,
                    numberOf(fieldOf(fields, f.m_strLow)) * priceFactor,
                    numberOf(fieldOf(fields, f.m_strClose)) * priceFactor,
                    numberOf(fieldOf(fields, f.m_strVolume)) * volumeFactor, unquoted(fieldOf(fields, f.m_strName)),
                    symbolForRewrite(unquoted(fieldOf(fields, f.m_strSymbol))),
                    float(numberOf(fieldOf(fields, f.m_strUnAdClose))), float(numberOf(fieldOf(fields, f.m_strSplit))),
                    float(numberOf(fieldOf(fields, f.m_strDividend))));
    }
    m_bWriteAll = false;
    CloseReader();
    m_nLastDate = lastDate;
    m_nLastTime = lastTime;
    return replaceWithFresh(fresh, path);
}

QString CheckFirstSecurityDate(bool metaStock, const QuoteListFields &list, const QString &lastDateFile,
                               QString &message)
{
    if (!metaStock) {
        QFile file(lastDateFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readLine()).trimmed();
    }
    const QString folder = StripTrailingBackslash(list.m_strMetaStockFolder);
    auto lastDate = [](const QString &dataPath, bool &ok) {
        CMetaStockReader reader;
        ok = reader.FindSecurityByPath(dataPath) == 0;
        if (!ok)
            return QString();
        reader.GotoEnd();
        reader.SkipRecords(-1);
        reader.ReadNextRecord();
        return reader.GetDateText();
    };
    const QStringList firstCandidates = list.m_bMetaStockByLetter
        ? QStringList{folder + u"/a/f1.dat"_qs, folder + u"/a/f2.dat"_qs, folder + u"/^/f1.dat"_qs}
        : QStringList{folder + u"/f1.dat"_qs, folder + u"/f2.dat"_qs};
    QString d1;
    bool found = false;
    for (const QString &candidate : firstCandidates) {
        d1 = lastDate(candidate, found);
        if (found)
            break;
    }
    if (!found)
        return {};
    const QString sub = list.m_bMetaStockByLetter ? folder + u"/a"_qs : folder;
    bool ok3 = false, ok4 = false;
    const QString d3 = lastDate(sub + u"/f3.dat"_qs, ok3);
    const QString d4 = lastDate(sub + u"/f4.dat"_qs, ok4);
    if (ok3 && ok4 && d3 == d4 && d3 != d1)
        return d3;
    if (d1 == u"0" || d1 == u"-1") {
        message = QStringLiteral("The first security in the directory \"") + folder
            + QStringLiteral("\" does not contain a valid date. Maybe the gaps were not filled automatically. "
                             "Take a look in the help file how to manually fill gaps!");
        return {};
    }
    return d1;
}
