#pragma once

#include "platform/runtime/FileWrites.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// What each security holds in one text file several securities share: the span of the days of
// its lines, by the text that tells its lines apart in the layout (its symbol, or its name where
// no symbol is written). A cache of that one file, kept in the file's last-date folder: it
// carries the file's identity as it was when the index was written (size, modification time to
// the nanosecond, inode) and is taken only where the file still has it and was not changed in the
// same moment the index was written; a file that differs, an index missing, empty or unreadable,
// and the file is read again, never a failure. Written after the data it describes, so a writer
// stopped between the two leaves an index that no longer matches, read again next time.
class TextFileIndex
{
public:
    using Span = std::pair<int64_t, int64_t>;
    using Spans = QHash<QString, Span>;

    static QString IndexFileOf(const QString &dataFile);
    // What a side file keeps of the data file it describes: the file's identity, one line of text.
    static QByteArray StampOf(const FileWrites::Identity &dataFile);
    // Whether a side file (as the file system tells it now) may be taken on its stamp for the data
    // file as it is now: both are there, and the data file was not changed in the moment the side
    // file was written, or after.
    static bool MayTrust(const FileWrites::Identity &sideFile, const FileWrites::Identity &dataFile);
    // Both: whether the side file, which keeps stamp, describes the data file as it is now.
    static bool Describes(const QString &sideFile, const QByteArray &stamp, const QString &dataFile);
    // The file the index was last loaded for.
    const QString &DataFile() const { return m_dataFile; }

    // The index of the file: the one kept where it still describes the file (and the layout,
    // what the keys and days depend on, is the one it was made for), else what read gives, the
    // spans of the file's lines (none where the file cannot be read: every security may then
    // hold every day). A missing file holds nothing.
    void Load(const QString &dataFile, const QByteArray &layout, const std::function<std::optional<Spans>()> &read);
    // Whether the last Load read the file.
    bool WasRead() const { return m_read; }
    // The days of the security's lines; none where it has no line in the file.
    std::optional<Span> SpanOf(const QString &key) const;
    // Whether the security's lines may hold the day (a stamp of it).
    bool MayHold(const QString &key, int64_t stamp) const;
    // A line of the security's, with the days given, written into the file.
    void Take(const QString &key, Span days);
    // The file changed in a way the index does not follow: it is read again next time.
    void Forget();
    // The lines taken are in the file, whole, and the file is as this writer leaves it: called
    // under the file's lock once its data is written, so the index describes the file as it is now.
    void Settle();
    // What this index holds of the file is no longer known (a write to it failed): nothing is
    // kept of it, the kept index stays as it is and is checked against the file as ever.
    void Discard();
    // The securities the index holds.
    qsizetype Size() const { return m_spans.size(); }
    // Writes the index for the file as it was settled, through FileWrites; empty when written or
    // not needed, else the index file and why (the next Load then reads the file). Nothing is
    // written where the file has changed since, or lines were taken but not settled.
    QString Save();

private:
    QString m_dataFile;
    QByteArray m_layout;
    Spans m_spans;
    bool m_known = false;     // m_spans tells what the file holds
    bool m_changed = false;   // the kept index no longer says it
    bool m_read = false;
    bool m_appended = false;        // lines were taken since the file was last looked at
    FileWrites::Identity m_basis;   // the file as m_spans describe it; none where unknown
};
