#pragma once

#include "platform/msfl/MsflTypes.h"
#include "platform/runtime/RtError.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class JetDatabase;
class JetTable;

// What a chart's price cursor reads through: the security (0: none), the folder on which the
// binding took one reference (0: none), and the directory number when the binding opened the
// folder itself (0 when it only added a reference).
struct MSChartBinding
{
    int32_t security = 0;
    int32_t dirId = 0;
    uint8_t dirNo = 0;
    QString periodicity;   // upper case
};

// The values of a mirrored Charts row that codes and names are built from.
struct MSChartRow
{
    int32_t chartId = 0;
    int32_t dirId = 0;
    QString symbol;
    QString periodicity;
    QVariant compOperator;   // Null when the security is no composite
    QString msChartName;
};

// The MetaStock source's module: the library session, the folder registry, opening and
// closing folders with their references, the mirror of securities into Charts and Portfolio,
// unique codes and names, and the record readers of the price cursor. Its state is one for
// the whole program (database, current source, rescan flag, open folders and references).
namespace MS {

// Library session and module state.
void Initialize();
void ShutDown();
void SetCVNDatabase(std::shared_ptr<JetDatabase> db);
std::shared_ptr<JetDatabase> CVNDatabase();
void SetSource(int32_t source);
int32_t Source();
bool RefreshRequired();
QString GetRootDirField(int32_t source);

// Start and stop of the source's charts.
bool InitializeCharts();
void ShutDownCharts();

// Folder registry.
bool SaveDirsInRoot(int32_t source);
void GetMSDirs(const QString &dir, QStringList &list);
bool CheckRootDirs(const QString &dir);
bool IsMetastockDir(const QString &dir);
void UpdateRootDir(int32_t source, const QString &root);
// Stores the source's root folder and registers what lies below it, removing no folder row.
void StoreRootDir(int32_t source, const QString &root);
int32_t AddDirectory(int32_t source, const QString &dir, const QString &portfolio);
void DeleteAllDirectories(int32_t source);
// Removes the source's folder rows whose folder is not among dirs, each with its charts and
// mirror portfolio; answers the folders of dirs that were registered already.
QStringList KeepOnlyDirectories(int32_t source, const QStringList &dirs);
void DeleteMSDirectory(int32_t dirId);
void DeleteMSPortfolio(int32_t dirId);

// Opening and closing folders.
bool OpenAllDirectories(float start, float range);
void OpenChartsDirectory(int32_t chartId, int32_t &dirId, uint8_t &dirNo);
uint8_t OpenDirectory(const QString &dir, int16_t &code, int32_t dirId);
void CloseDirectory(uint8_t dirNo, int32_t dirId);
int32_t AddDirectoryReference(int32_t dirId, int32_t delta);
void CloseAllDirectories();
void CloseSomeDirs();
void ReportMSError(int16_t code, const QString &sub, const QString &details = {});
void ShowOpenDirError(const QString &dir, int16_t code);
int32_t OpenFolderCount();

// Runs over many charts. Between BeginRunHold and the matching EndRunHold, a folder that a
// chart's read opens stays open (up to MSLimits::FoldersHeldForRun of them, the oldest let go
// first) and the charts of a held folder bind without a statement, so a run opens and mirrors
// each folder once instead of once per chart. The last EndRunHold closes them, so the next run
// sees the folders as they are then. Holds nest.
void BeginRunHold();
void EndRunHold();
// Binds a chart of the current source for reading, taking one reference on its folder (given
// back with CloseDirectory(binding.dirNo, binding.dirId)); opens the folder when it is closed.
// db is the connection the chart's row is read through. Safe to call from several threads.
RtStatus BindChart(JetDatabase &db, int32_t chartId, MSChartBinding &binding);
// Binds a chart of a folder the run holds open, from memory and taking one reference, as
// BindChart does; false, with nothing taken, when its folder is not held. Touches neither the
// database nor a window, so a run's worker thread may call it.
bool BindHeldChart(int32_t chartId, MSChartBinding &binding);
// Before a run's workers start: opens and holds the folders of these charts, first met first,
// as many as a run holds, so that the workers bind the charts from memory from the first one
// on instead of handing them back to the calling thread until it reaches each folder. Only
// between BeginRunHold and EndRunHold; db as for BindChart.
void HoldFoldersOf(JetDatabase &db, const std::vector<int32_t> &chartIds);

// Price records.
double ConvertMetastockDate(int32_t date);
int32_t GetMetastockDate(double date);
QString FormatLTime(int32_t time, bool includeLowDigits);
int32_t GetDataRecordCount(int32_t handle, double start, double end);
void ReadFirstRec(int32_t handle, MetaStockPriceRecord *buffer, double date, int16_t &count);
void ReadLastRec(int32_t handle, MetaStockPriceRecord *buffer, double date, int16_t &count);
// Whether this thread's last read of a security failed because another program held its file.
bool LastReadWasHeld();
// Whether it failed because another program removed the security from its folder.
bool LastReadWasGone();
bool ReadMultipleRecs(int32_t handle, MetaStockPriceRecord *buffer, double start, MetaStockDateTime &key,
                      double end, int16_t &count);

// The mirror.
void UpdateCharts(int32_t dirId, uint8_t dirNo);
bool UpdatePortfolios(float start, float range);
int32_t GetPortfolio(const QString &name, int32_t source);
// As above; lookedUp tells an answer of 0 for "no mirror portfolio of that name" from a
// look-up that failed.
int32_t GetPortfolio(const QString &name, int32_t source, bool &lookedUp);

// Unique codes and names.
QString GetUniqueCode(const QString &symbol, JetTable &codeCursor);
void NameDuplicatesBetter();
QString GetUniqueCodeSmart(const MSChartRow &row, JetTable &codeCursor);
QString GetUniqueNameSmart(const MSChartRow &row);
QString GetExtraIDStr(const MSChartRow &row);

} // namespace MS
