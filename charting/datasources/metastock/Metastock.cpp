/*
 * Forwards the set-up windows' calls to the MS module. All members but RefreshRequired run through
 * trapped(), so a failure inside the module comes back as a plain fallback value.
 */
#include "charting/datasources/metastock/Metastock.h"

#include "charting/core/Errors.h"
#include "charting/datasources/metastock/MS.h"

namespace {

// A member left after an error answers what it had so far (0 or False).
template <typename Fn>
auto trapped(const char *member, Fn &&fn, decltype(fn()) fallback)
{
    ErrorScope err(QStringLiteral("Metastock.") + QLatin1String(member));
    // Replaced only when fn returns. If fn throws, the fallback stands: AddDirectory then answers
    // 0, which the set-up window takes as a folder that was not registered.
    auto answer = fallback;
    err.step(10, [&] { answer = fn(); });
    return answer;
}

} // namespace

int32_t Metastock::AddDirectory(int32_t source, const QString &dir, const QString &portfolio)
{
    return trapped("AddDirectory", [&] { return MS::AddDirectory(source, dir, portfolio); }, 0);
}

bool Metastock::CheckRootDirs(const QString &dir)
{
    return trapped("CheckRootDirs", [&] { return MS::CheckRootDirs(dir); }, false);
}

void Metastock::DeleteAllDirectories(int32_t source)
{
    // trapped() needs a value to store, so a call without one is wrapped to answer true; that
    // answer is dropped here.
    trapped("DeleteAllDirectories", [&] { MS::DeleteAllDirectories(source); return true; }, false);
}

QStringList Metastock::KeepOnlyDirectories(int32_t source, const QStringList &dirs)
{
    return trapped("KeepOnlyDirectories", [&] { return MS::KeepOnlyDirectories(source, dirs); }, QStringList());
}

void Metastock::StoreRootDir(int32_t source, const QString &root)
{
    trapped("StoreRootDir", [&] { MS::StoreRootDir(source, root); return true; }, false);
}

void Metastock::DeleteDirectory(int32_t dirId)
{
    trapped("DeleteDirectory", [&] { MS::DeleteMSDirectory(dirId); return true; }, false);
}

void Metastock::DeletePortfolio(int32_t dirId)
{
    trapped("DeletePortfolio", [&] { MS::DeleteMSPortfolio(dirId); return true; }, false);
}

bool Metastock::IsMetastockDir(const QString &dir)
{
    // False stands both for a folder without MetaStock data and for a check that failed.
    return trapped("IsMetastockDir", [&] { return MS::IsMetastockDir(dir); }, false);
}

bool Metastock::RefreshRequired() const
{
    return MS::RefreshRequired();
}
