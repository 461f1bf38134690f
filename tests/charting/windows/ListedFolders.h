#pragma once

#include "charting/core/CorvaneGen.h"
#include "charting/windows/FolderFinder.h"

#include <QStringList>

// A folder search over a fixed list: it checks the folders one by one, letting messages run for
// each as the search does, and stops at the abort mark.
class ListedFolders : public FolderFinder
{
public:
    QStringList folders{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};
    int checked = 0;
    void FindFolders(const std::function<void(const QString &)> &setStatusText) override
    {
        for (const QString &folder : folders) {
            if (CorvaneGen::gbAbort)
                return;
            setStatusText(QStringLiteral("Checking folder: ") + folder);
            ++checked;
        }
    }
};
