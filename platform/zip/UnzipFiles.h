#pragma once

#include <QString>

// Expands an archive (.ZIP) into a folder, standing in for the unzip control of the import:
// every file of the archive is written below the folder with the archive's own sub-folders.
class UnzipFiles
{
public:
    // Numbers of failures of our own; libzip's error numbers are passed on as they are.
    static constexpr int EntryOutsideFolder = 1001;
    static constexpr int WriteFailed = 1002;
    static constexpr int TooLarge = 1003;
    // An archive may expand to this many times its own size and no more: quote files compress
    // a few times over, an archive built to fill the disk a thousand times.
    static constexpr int64_t MaxExpansion = 200;

    // 0 when every file was expanded, else an error number (errorString() says more).
    int extractAll(const QString &archive, const QString &folder);
    QString errorString() const { return m_errorString; }

private:
    QString m_errorString;
};
