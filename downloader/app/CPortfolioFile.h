#pragma once

#include "downloader/base/CStringArrayEx.h"

#include <QString>

// Reads a portfolio file (.pfl) for a download: its symbol lists and the download settings of
// its first line. Lives for one read.
class CPortfolioFile
{
public:
    virtual ~CPortfolioFile() = default;

    static constexpr char16_t Header[] = u"TKH Portfolio file";

    static bool IsPortfolioFile(const QString &path);
    // The paths of the lists whose flag is "1", appended to lists (emptied first with clear);
    // the first line's settings other than "-1" are written to the profile. False when the
    // file cannot be opened.
    bool Read(const QString &path, CStringArrayEx &lists, bool clear);
    // The same lists without touching any setting.
    static bool ReadLists(const QString &path, CStringArrayEx &lists);

    QString m_strServer;
};
