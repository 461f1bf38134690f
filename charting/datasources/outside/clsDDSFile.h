#pragma once

#include "charting/datasources/Variant.h"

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
    // Whether the data lines hold the prices of several securities: a code or a name of more
    // than one value, or one date (and time) with different prices. The lines from the current
    // one are looked through once and the reading comes back to it; no line is reported.
    bool HoldsSeveralSecurities();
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

    std::unique_ptr<clsImportFormat> m_format;
    std::unique_ptr<clsImportFile> m_file;
    QString m_heldBy;
};
