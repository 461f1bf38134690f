#include "charting/setup/MSFolderStore.h"

#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/metastock/Metastock.h"

bool MetastockFolderStore::IsMetastockDir(const QString &dir)
{
    return Metastock().IsMetastockDir(dir);
}

QStringList MetastockFolderStore::KeepOnlyDirectories(int32_t source, const QStringList &dirs)
{
    return Metastock().KeepOnlyDirectories(source, dirs);
}

void MetastockFolderStore::setMSRootDir(int32_t source, const QString &folder)
{
    // Changing the root the set-up window's way would drop the folders kept above when they
    // lie below the old root but not below the new one.
    Metastock().StoreRootDir(source, folder);
    m_database.RefreshMetastockCharts(true);
}

void MetastockFolderStore::AddDirectory(int32_t source, const QString &dir, const QString &portfolio)
{
    Metastock().AddDirectory(source, dir, portfolio);
}
