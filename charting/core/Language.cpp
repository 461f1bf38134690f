/*
 * Loads a tab-separated table of texts and answers lookups by id from the open file, keeping only
 * the header lines and the byte position of each id's line in memory. InitialiseLanguage picks the
 * column for a language code, then indexes the id lines. LookupString seeks to one line, falls
 * back to the English cell, and passes the text through control tokens, embedded ids and
 * punctuation repairs; GetString and GetMessage build on it. They share one LanguageModule, so a
 * load has to finish before the lookups that use it.
 */
#include "charting/core/Language.h"

#include "charting/core/CUnicodeFile.h"
#include "charting/core/Errors.h"
#include "charting/core/LocaleInfo.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The loaded table together with the working state of a running lookup: expanding, expansionBudget
// and depth change only while embedded texts are resolved.
struct LanguageModule
{
    QString code = QString::fromUtf16(Language::kDefaultCode);
    // Counted from 1: column 1 holds the ids and column 2 the English text, so cell lists are read
    // at column - 1.
    int column = 2;
    QString path;
    int separatorCount = 0;
    QStringList names;   // index 0 is column 1
    QStringList codes;
    QHash<int, int32_t> positions;   // byte position of each id's line
    QList<int> expanding;   // ids whose embedded texts are being expanded
    int expansionBudget = 0;
    bool ready = false;
    std::unique_ptr<CUnicodeFile> reader;
    int depth = 0;   // nesting of embedded lookups
};

LanguageModule &languageModule()
{
    static LanguageModule m;
    return m;
}

const QString lineBreak = QStringLiteral("\r\n");

// Fills count cells with the pieces between separators; missing cells are empty.
QStringList SplitIt(const QString &text, QChar separator, int count)
{
    QStringList cells = text.split(separator);
    // resize pads a short line and also cuts surplus cells: with count 3, a line of two cells
    // gains an empty third.
    cells.resize(count);
    return cells;
}

std::optional<double> numericValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (ok)
        return d;
    return std::nullopt;
}

QString cleanCode(QString cell)
{
    // Double quotes are taken as the outer layer, so they go first: "'0409'" becomes 0409. At most
    // one quote of each kind goes per end.
    if (cell.startsWith(u'"'))
        cell.remove(0, 1);
    if (cell.startsWith(u'\''))
        cell.remove(0, 1);
    if (cell.endsWith(u'"'))
        cell.chop(1);
    if (cell.endsWith(u'\''))
        cell.chop(1);
    return cell;
}

bool SetupLanguages(LanguageModule &m)
{
    m.ready = false;
    if (!QFileInfo(m.path).isFile() || !m.reader || !m.reader->Reset() || m.reader->atEnd())
        return false;
    const QString line1 = m.reader->GetLine();
    m.separatorCount = int(line1.count(u'\t'));
    m.names = SplitIt(line1, u'\t', m.separatorCount + 1);
    if (m.reader->atEnd())
        return false;
    m.codes = SplitIt(m.reader->GetLine(), u'\t', m.separatorCount + 1);
    for (QString &c : m.codes)
        c = cleanCode(c);
    m.column = 2;
    // The commas around both sides let a cell list several codes and match whole ones only: 0809
    // is found in 0409,0809 but 409 is not. The first match wins; with none, the English column
    // stays.
    const QString wanted = u',' + m.code.toUpper() + u',';
    bool found = false;
    for (int k = 0; k < m.codes.size(); ++k) {
        if ((u',' + m.codes[k].toUpper() + u',').contains(wanted)) {
            m.column = k + 1;
            found = true;
            break;
        }
    }
    if (!found)
        m.code = QString::fromUtf16(Language::kDefaultCode);
    m.ready = true;
    return true;
}

void SetupStringLocations(LanguageModule &m)
{
    m.positions.clear();
    if (!m.reader || !m.reader->Reset())
        return;
    int64_t running = 1;
    int lineNo = 0;
    int lastId = 0;
    while (!m.reader->atEnd()) {
        ++lineNo;
        const QString line = m.reader->GetLine();
        if (lineNo >= 3) {
            const qsizetype tab = line.indexOf(u'\t');
            const auto n = numericValue(tab < 0 ? line : line.left(tab));
            // The bounds keep the conversion to int in range and drop zero, negative and
            // not-a-number cells.
            if (n && *n >= 0.5 && *n < 2147483647.0) {
                // Kept by id: a damaged id never sizes a table.
                const int id = int(std::nearbyint(*n));
                // A repeated id replaces the earlier position, so its last line wins.
                m.positions.insert(id, int32_t(running));
                // Ends as the id of the last valid id line: with ids 5, 900, 10 in the file, the
                // entry for 900 is dropped below.
                lastId = id;
            }
        }
        running += 2 * int64_t(line.size()) + 4;
    }
    // A lower id placed last ends the index there.
    if (lastId > 0)
        m.positions.removeIf([lastId](const QHash<int, int32_t>::iterator &it) { return it.key() > lastId; });
}

QString ReplaceControlStrings(QString text)
{
    text.replace(QLatin1String("[CR]"), lineBreak);
    text.replace(QLatin1String("[TAB]"), QStringLiteral("\t"));
    return text;
}

// Each numeric "[n]" becomes the text of id n, itself expanded first. A token stays as it stands
// past the depth limit, when its id is already being expanded (a text that embeds itself), once
// the text has reached its length limit, or once the lookup has spent its expansions, so that no
// table can make a text grow without end.
QString ReplaceEmbededStrings(QString text, int id)
{
    LanguageModule &m = languageModule();
    // Only the outermost lookup refills the budget; nested ones draw on what is left.
    if (m.depth == 0)
        m.expansionBudget = Language::kMaxEmbedExpansions;
    m.expanding.append(id);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'[', pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u']', open + 1);
        if (close < 0) {
            pos = open + 1;
            continue;
        }
        const QString inner = text.mid(open + 1, close - open - 1);
        bool ok = false;
        const int embedded = inner.toInt(&ok);
        if (inner.isEmpty() || !ok || !numericValue(inner) || m.depth >= Language::kMaxEmbedDepth
            || m.expanding.contains(embedded) || m.expansionBudget <= 0
            || text.size() >= Language::kMaxTextLength) {
            // The scan resumes at the closing bracket: in [a[5] the token read is a[5, so the 5 is
            // not expanded.
            pos = close;
            continue;
        }
        --m.expansionBudget;
        ++m.depth;
        // Cut to the room left: a text of 65530 characters takes in at most 6 more. An id without
        // text inserts nothing, and its token disappears.
        const QString inserted = Language::LookupString(embedded).left(Language::kMaxTextLength - text.size());
        --m.depth;
        text.replace(open, close - open + 1, inserted);
        pos = open + inserted.size();
    }
    m.expanding.removeLast();
    return text;
}

QString ReplaceCommonFaults(QString text, const QString &defaultText)
{
    const QString english = defaultText.trimmed();
    // The colon is added before space-colon pairs are closed up: where the English is "Name:", a
    // translation "Name " first becomes "Name :" and then "Name:".
    if (english.endsWith(u':') && !text.trimmed().endsWith(u':'))
        text += u':';
    // The ellipsis character has to become three dots before the test below, or a text ending in
    // it would get a second ellipsis.
    text.replace(QChar(0x2026), QLatin1String("..."));
    text.replace(QLatin1String(" :"), QLatin1String(":"));
    text.replace(QLatin1String("\"\""), QLatin1String("\""));
    if (english.endsWith(QLatin1String("...")) && !text.trimmed().endsWith(QLatin1String("...")))
        text += QLatin1String("...");
    return text;
}

} // namespace

namespace Language {

QString missingFileText(const QString &path)
{
    return QStringLiteral("The required language file (") + path
        + QStringLiteral(") could not be found. Please re-install the software.");
}

bool InitialiseLanguage(const QString &folder, QString &languageCode)
{
    if (languageCode.isEmpty())
        languageCode = LocaleInfo::windowsLanguageCode();
    const QString path = QDir(folder).filePath(QString::fromUtf16(kFileName));
    const QFileInfo info(path);
    if (!info.isFile() || info.isHidden()) {
        if (ErrorPresenter *p = Errors::presenter())
            p->showMessage(QStringLiteral("Fatal Error"), missingFileText(path));
        return false;
    }
    LanguageModule &m = languageModule();
    m.code = languageCode;
    m.path = path;
    m.reader = std::make_unique<CUnicodeFile>();
    ErrorScope err(QStringLiteral("Language.InitialiseLanguage"));
    if (!m.reader->OpenFile(path)) {
        err.report(40, RtError::fromNumber(RtErrorNumber::PermissionDenied));
        // The file exists, so the result is still true; with ready false, GetString answers with
        // its defaults.
        m.ready = false;
        return true;
    }
    SetupLanguages(m);
    SetupStringLocations(m);
    return true;
}

QString LookupString(int id, int column)
{
    // One reader seeks through the table: the worker threads of an analysis run take turns.
    static std::recursive_mutex guard;
    // Recursive, because an embedded id calls LookupString again on the same thread while the lock
    // is held.
    const std::lock_guard lock(guard);
    LanguageModule &m = languageModule();
    if (!m.ready || !m.reader)
        return {};
    const int col = column > 0 ? column : m.column;
    const auto position = m.positions.constFind(id);
    if (id < 1 || position == m.positions.cend() || *position == 0)
        return {};
    if (!m.reader->SeekFile(*position))
        return {};
    const QString line = m.reader->GetLine();
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0)
        return {};
    const auto lineId = numericValue(line.left(tab));
    // Guards against an index that does not fit the file: text comes only from a line that carries
    // the id asked for.
    if (!lineId || std::nearbyint(*lineId) != double(id))
        return {};
    const QStringList cells = SplitIt(line, u'\t', m.separatorCount + 1);
    // value() yields an empty string for a missing cell, so a column beyond the table's last falls
    // back to English.
    const QString english = cells.value(1);
    QString result = cells.value(col - 1);
    if (result.compare(QLatin1String("[DEFAULT]"), Qt::CaseInsensitive) == 0)
        result.clear();
    if (result.isEmpty())
        result = english;
    if (result.isEmpty())
        return result;
    if (result.size() >= 2 && result.startsWith(u'"') && result.endsWith(u'"'))
        result = result.mid(1, result.size() - 2);
    result = ReplaceControlStrings(result);
    result = ReplaceEmbededStrings(result, id);
    return ReplaceCommonFaults(result, english);
}

QString GetString(int id, const QString &defaultText)
{
    const QString text = LookupString(id);
    if (!text.isEmpty())
        return text;
    return defaultText.isEmpty() ? QStringLiteral("Unknown") : defaultText;
}

namespace {

// Place-holders are numbered by the first appearance of their names in the master text (the
// English one), so every language fills them in the same order.
QString fillPlaceholders(const QString &text, const QString &master, const QStringList &values)
{
    static const QString open = QStringLiteral("[!");

    // Upper case makes names match whatever their case: with the master "[!Date] of [!Symbol]" and
    // the values a and b, the text "[!SYMBOL] [!date]" becomes "b a".
    QStringList names;
    for (qsizetype pos = master.indexOf(open); pos >= 0; pos = master.indexOf(open, pos + 1)) {
        const qsizetype close = master.indexOf(u']', pos + 2);
        if (close < 0)
            break;
        const QString name = master.mid(pos + 2, close - pos - 2).toUpper();
        if (names.contains(name))
            continue;
        // The 21st different name reports an error and ends the numbering; names left out are
        // filled with [!Error].
        if (names.size() >= 20) {
            ErrorScope(QStringLiteral("Language.GetMessage"))
                .report(60, RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
            break;
        }
        names.append(name);
    }

    // One pass that never looks into inserted values; an unclosed "[!" stays as written.
    QString result;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, pos);
        const qsizetype close = start < 0 ? -1 : text.indexOf(u']', start + 2);
        if (close < 0) {
            result += QStringView(text).mid(pos);
            break;
        }
        result += QStringView(text).mid(pos, start - pos);
        const qsizetype k = names.indexOf(text.mid(start + 2, close - start - 2).toUpper());
        result += (k >= 0 && k < values.size()) ? values[k] : QStringLiteral("[!Error]");
        pos = close + 1;
    }
    return result;
}

} // namespace

QString GetMessage(int id, const QStringList &values)
{
    LanguageModule &m = languageModule();
    const QString text = LookupString(id);
    // In column 2 the text is the master itself, which saves a second lookup.
    const QString master = m.column == 2 ? text : LookupString(id, 2);
    return fillPlaceholders(text, master, values);
}

QString GetMessage(int id, const QStringList &values, const QString &defaultText)
{
    const QString fromTable = GetMessage(id, values);
    if (!fromTable.isEmpty())
        return fromTable;
    return fillPlaceholders(defaultText, defaultText, values);
}

int GetLanguageIndex()
{
    const LanguageModule &m = languageModule();
    // Without a table the name is empty and the answer is 0. English is tested first, and a name
    // that matches nothing also counts as English.
    const QString name = m.names.value(m.column - 1).toUpper();
    if (name.contains(QLatin1String("ENGLISH")))
        return 0;
    if (name.contains(QLatin1String("CHINESE (TAIWAN)")))
        return 2;
    if (name.contains(QLatin1String("CHINESE (PRC)")))
        return 1;
    if (name.contains(QLatin1String("GERMAN")))
        return 3;
    if (name.contains(QLatin1String("SPANISH")))
        return 4;
    return 0;
}

QString ConvertToVBString(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? QString() : text.left(nul);
}

QString languageCode()
{
    return languageModule().code;
}

int column()
{
    return languageModule().column;
}

bool isReady()
{
    return languageModule().ready;
}

void unload()
{
    LanguageModule &m = languageModule();
    m.reader.reset();
    m.ready = false;
    m.positions.clear();
    m.names.clear();
    m.codes.clear();
    m.column = 2;
    m.code = QString::fromUtf16(kDefaultCode);
}

} // namespace Language
