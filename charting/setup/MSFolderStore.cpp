#include "charting/setup/MSFolderStore.h"

#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/metastock/Metastock.h"

bool MetastockFolderStore::IsMetastockDir(const QString &dir)
{
    return Metastock().IsMetastockDir(dir);
}

void MetastockFolderStore::DeleteAllDirectories(int32_t source)
{
    Metastock().DeleteAllDirectories(source);
}

void MetastockFolderStore::setMSRootDir(int32_t source, const QString &folder)
{
    m_database.setMSRootDir(source, folder);
}

void MetastockFolderStore::AddDirectory(int32_t source, const QString &dir, const QString &portfolio)
{
    Metastock().AddDirectory(source, dir, portfolio);
}
