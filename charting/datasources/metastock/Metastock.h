#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The set-up windows' way to the MetaStock folder registry. It holds no state: every member
// forwards to the module MS, so several objects see one registry and one rescan flag.
class Metastock
{
public:
    int32_t AddDirectory(int32_t source, const QString &dir, const QString &portfolio);
    bool CheckRootDirs(const QString &dir);
    void DeleteAllDirectories(int32_t source);
    QStringList KeepOnlyDirectories(int32_t source, const QStringList &dirs);
    void StoreRootDir(int32_t source, const QString &root);
    void DeleteDirectory(int32_t dirId);
    void DeletePortfolio(int32_t dirId);
    bool IsMetastockDir(const QString &dir);
    bool RefreshRequired() const;
};
