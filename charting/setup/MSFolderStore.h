#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class CVNDatabase;

// Where the MetaStock search tests and keeps what it finds: the MetaStock source's folder
// registry and the data facade's stored root folder.
class MSFolderStore
{
public:
    virtual ~MSFolderStore() = default;
    virtual bool IsMetastockDir(const QString &dir) = 0;
    // Removes the source's folders that are not among dirs and answers those of dirs that
    // were registered already; these keep their charts, names and portfolios.
    virtual QStringList KeepOnlyDirectories(int32_t source, const QStringList &dirs) = 0;
    // Stores the root folder and registers what lies below it, without removing any folder.
    virtual void setMSRootDir(int32_t source, const QString &folder) = 0;
    virtual void AddDirectory(int32_t source, const QString &dir, const QString &portfolio) = 0;
};

// The program's own store: the MetaStock source and the open data facade.
class MetastockFolderStore : public MSFolderStore
{
public:
    explicit MetastockFolderStore(CVNDatabase &database) : m_database(database) {}
    bool IsMetastockDir(const QString &dir) override;
    QStringList KeepOnlyDirectories(int32_t source, const QStringList &dirs) override;
    void setMSRootDir(int32_t source, const QString &folder) override;
    void AddDirectory(int32_t source, const QString &dir, const QString &portfolio) override;

private:
    CVNDatabase &m_database;
};
