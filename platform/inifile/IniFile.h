#pragma once

#include "platform/runtime/RtError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

// An INI file read and written by the Windows profile-file rules, so files written by those
// rules read the same and change only on the lines we change.
//
// Sections and keys compare without case and the first match wins. A write rewrites only the
// line it changes; a new key goes after the last line of its section, a new section at the end
// of the file. Lines keep their own ends (CR LF, LF or CR); new lines take the file's first
// line end (CR LF in a new file). Text is UTF-8 where the file is valid UTF-8, else
// Windows-1252, and is written back the same way.
class IniFile
{
public:
    IniFile() = default;
    static IniFile fromBytes(const QByteArray &bytes);

    // false: error() and errorString() say why (53 missing file, 70 refused, 75 unreadable);
    // the object is then empty.
    bool load(const QString &path);
    // Through QSaveFile, so a failed save leaves the old file whole. A read-only file (70) or a
    // missing folder (76) is a failure.
    bool save(const QString &path);
    bool write(QIODevice &device) const;
    QByteArray toBytes() const;

    QString errorString() const { return m_error.description; }
    const RtError &error() const { return m_error; }

    // The value as written, spaces around it trimmed; nullopt when the key is absent.
    std::optional<QString> value(QStringView section, QStringView key) const;
    // The profile-string rules: the value with one pair of matching surrounding quotes removed,
    // or defaultValue (trailing spaces trimmed) when the key is absent. Callers that cut it to a
    // buffer's length do so themselves.
    QString profileString(QStringView section, QStringView key,
                          const QString &defaultValue = QString()) const;
    // The profile-integer rules: the leading decimal digits (a leading '-' allowed), 0 when
    // there are none, defaultValue when the key is absent.
    int profileInt(QStringView section, QStringView key, int defaultValue) const;

    void setValue(QStringView section, QStringView key, const QString &value);
    bool removeKey(QStringView section, QStringView key);     // false: there was none
    bool removeSection(QStringView section);                  // false: there was none

    bool hasSection(QStringView section) const;
    QStringList sectionNames() const;                         // in file order, as written
    QStringList keys(QStringView section) const;              // of the first matching section
    bool isEmpty() const { return m_lines.isEmpty(); }

private:
    enum class Kind : quint8 { Other, Section, Key };
    struct Line
    {
        QByteArray raw;      // the line's bytes without its end, kept verbatim
        QByteArray end;      // "\r\n", "\n", "\r" or empty on a last line without one
        Kind kind = Kind::Other;
        QString name;        // section or key name, trimmed
        QString value;       // key value, trimmed
    };

    void parse(const QByteArray &bytes);
    Line parseLine(QByteArray raw, QByteArray end) const;
    QByteArray encodeText(const QString &text);
    QByteArray newLineEnd() const;
    qsizetype findSection(QStringView section) const;         // -1: none
    qsizetype sectionEnd(qsizetype header) const;             // index after the section's last line
    qsizetype findKey(qsizetype header, QStringView key) const;
    void setError(int number, const QString &detail);

    QList<Line> m_lines;
    QByteArray m_bom;          // a UTF-8 byte-order mark the file began with
    bool m_utf8 = false;       // the file holds UTF-8 beyond ASCII: write UTF-8
    bool m_ansi = false;       // the file holds Windows-1252 beyond ASCII: write Windows-1252
    RtError m_error;
};
