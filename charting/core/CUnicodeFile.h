#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

// Reads a UTF-16 little-endian text file line by line (lines end with CR LF only) and jumps
// to byte positions, so the language table can be read one line at a time.
class CUnicodeFile
{
public:
    // False when the file cannot be opened.
    bool OpenFile(const QString &path);
    void CloseFile();
    bool Reset();
    // The next read starts at that byte; the first byte of the file is 1.
    bool SeekFile(int64_t position);
    bool atEnd() const;   // EOF, a name C reserves as a macro
    // The next line without its CR LF; a last line without one is returned whole.
    QString GetLine();

private:
    std::unique_ptr<QFile> m_file;
    QString m_path;
    int64_t m_length = 0;
    QString m_buffer;   // code units read and not yet returned
};
