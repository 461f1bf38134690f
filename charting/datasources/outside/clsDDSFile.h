#pragma once

#include "charting/datasources/Variant.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class clsImportFile;
class clsImportFormat;

// Reads one price file of the text-file source through the format the user chose for it,
// forward only: the format's header lines are skipped, then each data line is parsed into
// date, time, prices and volume. Warnings and rejected lines are handed to the owner as full
// message texts; the reader shows nothing itself.
class clsDDSFile
{
public:
    using MessageHandler = std::function<void(const QString &text)>;

    clsDDSFile();
    ~clsDDSFile();
    clsDDSFile(const clsDDSFile &) = delete;
    clsDDSFile &operator=(const clsDDSFile &) = delete;

    // The format's FilenameValueIncludesExtension; False when the format cannot be found or read.
    bool CodeIncludesExtension(const QString &programFolder, const QString &formatName);
    bool FileEOF() const;
    // Parses the current line; a rejected line leaves the outputs as they were.
    // False for a rejected line (reported through onErrorMessage); the values are then untouched.
    bool GetData(Variant &date, Variant &time, Variant &open, Variant &high, Variant &low,
                 Variant &close, Variant &volume);
    // Empty on success, else the error text. The current line is then the first data line.
    QString Initialise(const QString &dataFile, const QString &formatName, const QString &programFolder);
    // Whether Initialise found the file held by another program past the wait.
    bool WasHeld() const { return !m_heldBy.isEmpty(); }
    // Then the refusal of its lock: the file and who held it.
    const QString &HeldBy() const { return m_heldBy; }
    bool IsIntradayData() const;
    // Whether the lines are not read as a chart, as Initialise found them. Where the definition
    // reads a code (or a name), a code whose dates share some with a code above it, or come
    // before them, is a security of its own (one code followed by another over later dates is one
    // security renamed), and a code's date written again is its correction: the last line is read
    // in the place of the first (where most days are written again, they are a day's lines, each
    // read). In a daily file whose lines name no security each date must rise past the line
    // before: the same line again is read once, any other line refuses the file. A file with a
    // time column is read line by line, in its order.
    bool IsRefused() const { return !m_refusal.isEmpty(); }
    // Then the message that says why, naming the file and what tells it.
    const QString &Refusal() const { return m_refusal; }
    void NextLine();
    int32_t TotLines();

    // The events, in the order they are raised for one line.
    MessageHandler onWarningMessage;
    MessageHandler onErrorMessage;
    MessageHandler onLogFileError;

    // The full path of a format definition; the built-in marker as it stands; empty when none.
    static QString FindFormatFile(const QString &programFolder, const QString &formatName);

private:
    static std::unique_ptr<clsImportFormat> CreateImportFormat(const QString &path);
    // Looks through the data lines from the current one, which the reading comes back to.
    void LookThroughLines(const QString &dataFile);
    bool Skipped() const { return m_skipped.contains(m_lineIndex); }

    std::unique_ptr<clsImportFormat> m_format;
    std::unique_ptr<clsImportFile> m_file;
    QString m_heldBy;
    QString m_refusal;
    int32_t m_lineIndex = 0;               // of the current line, from the first data line
    QHash<int32_t, QString> m_correctedBy; // a day's first line: the text of its last
    QSet<int32_t> m_skipped;               // the later lines of a corrected or repeated day
};
