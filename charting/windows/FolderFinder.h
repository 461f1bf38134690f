#pragma once

#include <QString>

#include <functional>

// The MetaStock folder search as the modal status window runs it: it reports each folder it
// checks and stops early once the abort flag is raised. The data set-up supplies it.
class FolderFinder
{
public:
    virtual ~FolderFinder() = default;
    virtual void FindFolders(const std::function<void(const QString &)> &setStatusText) = 0;
};
