#pragma once

#include "platform/runtime/RtError.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// One data file handed to an import as text lines: a text file, or a workbook (.XLS) whose
// first sheet is first saved as a comma-separated copy in the temporary folder.
class clsImportFile
{
public:
    enum class OpenAnswer { Abort, Retry, Ignore };
    // Asked when a file cannot be opened: the window shows the title and text with Abort,
    // Retry and Ignore. Without one the answer is Ignore.
    using OpenFailureHandler =
        std::function<OpenAnswer(const QString &title, const QString &text)>;

    clsImportFile();
    ~clsImportFile();
    clsImportFile(const clsImportFile &) = delete;
    clsImportFile &operator=(const clsImportFile &) = delete;

    void SetFile(const QString &path);
    // Empty when opened, "Abort" or "Error".
    QString OpenFile(const OpenFailureHandler &onFailure = {});
    // Reads what is left of the open file into memory: the lines that follow are those the file
    // held now, whatever is written to it later.
    void ReadWhole();
    bool FileEOF() const;
    void NextLine();
    const QString &GetCurLine() const { return m_curLine; }
    // Where the reading stands, to come back to with Rewind: the lines after it are read again.
    // Only for a file whose rest is held in memory (ReadWhole).
    struct Mark
    {
        QByteArray buffer;
        qsizetype bufferPos = 0;
        QString curLine;
        QString pending;
        qsizetype pendingPos = 0;
    };
    Mark Position() const { return {m_buffer, m_bufferPos, m_curLine, m_pending, m_pendingPos}; }
    void Rewind(const Mark &mark);
    int32_t Lines();
    void CloseFile();

    bool IsExcel() const { return m_isExcel; }
    bool UseExcel() const { return false; }
    QString FileName() const;
    QString ExtensionlessFileName() const;
    QString FileExt() const;
    QString FullPath() const { return m_filePath; }

    // Where workbook copies go; the system's temporary folder unless set.
    void setTempFolder(const QString &folder) { m_tempFolder = folder; }
    // The error of the last failed open.
    const RtError &openError() const { return m_openError; }

private:
    QString tryOpen();
    QString openWorkbook();
    bool readPhysicalLine(QByteArray &line);
    // The next physical line as the current one, when it ends in the read buffer and holds
    // only ASCII and no LF; false, with nothing read, otherwise.
    bool takePlainLine();
    bool atEnd() const;

    QString m_filePath;
    QString m_sourcePath;      // a workbook's own path; m_filePath names its copy once opened
    std::unique_ptr<QFile> m_file;
    QByteArray m_buffer;
    qsizetype m_bufferPos = 0;
    QString m_curLine;
    QString m_pending;
    qsizetype m_pendingPos = 0;
    bool m_isExcel = false;
    int32_t m_rowCount = 0;
    bool m_tempCopy = false;
    bool m_linesCounted = false;
    int32_t m_lines = 0;
    QString m_tempFolder;
    RtError m_openError;
};
