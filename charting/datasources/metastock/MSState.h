#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <mutex>

class JetDatabase;

// A chart of a folder held open for a run, as its price cursor binds to it.
struct MSHeldChart
{
    int32_t security = 0;
    int32_t dirId = 0;
    QString periodicity;   // upper case
};

// The module state of MS, shared by its source files only.
struct MSState
{
    std::shared_ptr<JetDatabase> db;
    int32_t source = 0;
    bool rescan = false;
    int32_t openFolders = 0;
    bool referencesReady = false;
    QHash<QString, int32_t> references;   // "D" + nMSDirID -> count, never 0
    QHash<int32_t, uint8_t> openNumbers;   // nMSDirID -> directory number, while open in the library

    // Runs: while holds are on, folders that chart reads open stay open, each with one
    // reference of the hold (oldest first), and their charts bind from memory.
    int32_t runHolds = 0;
    QList<int32_t> heldFolders;
    QHash<int32_t, MSHeldChart> heldCharts;   // nChartID -> its security

    // Chart reads may come from several threads: the module's state and its connection are
    // used by one at a time.
    std::recursive_mutex mutex;

    static MSState &get();
};

namespace MSLimits {
constexpr int32_t MaxOpenFolders = 20;
constexpr int32_t FoldersClosedAtLimit = 15;
constexpr int32_t FoldersHeldForRun = 15;   // below the limit, so a run leaves room for others
constexpr int32_t BatchRecords = 2000;
constexpr int32_t HandleBatch = 50;
constexpr int32_t MaxVanishedListed = 10;
constexpr int32_t OpenHelpContext = 56;
} // namespace MSLimits

// Language ids of the source's texts.
namespace MSText {
constexpr int ProgramName = 1;
constexpr int RootPortfolio = 972;       // also the name of source 1
constexpr int OneVanished = 993;
constexpr int AskOne = 994;
constexpr int SeveralVanished = 995;
constexpr int AskSeveral = 996;
constexpr int RemoveFoldersTitle = 997;
constexpr int Updating = 998;
constexpr int OpenError = 999;
constexpr int OpenErrorAccess = 1000;
constexpr int OpenErrorMissing = 1001;
constexpr int OpenErrorOther = 1002;
constexpr int MetastockError = 978;
constexpr int UnexpectedError = 977;
constexpr int Refreshed = 979;
constexpr int RefreshTitle = 980;
constexpr int NoSecurity = 981;
constexpr int LoadTitle = 982;
constexpr int LoadFailed = 983;
constexpr int LoadCause1 = 984;
constexpr int LoadCause2 = 985;
constexpr int LoadCause3 = 986;
constexpr int LoadRetry = 987;
constexpr int LoadCause4 = 988;
constexpr int OnlineSource = 1115;
} // namespace MSText

// Small helpers of the module's files.
namespace MSDetail {
JetDatabase &database();                 // throws RtException 91 without a database
void busy(bool on);
void label(const QString &text);
void status(float fraction);
QByteArray libraryPath(const QString &dir);
// Statements on the module's database; a failure throws RtException for the caller's ErrorScope.
QList<QVariantList> select(QStringView sql, const QVariantList &values = {});
void exec(QStringView sql, const QVariantList &values = {});
} // namespace MSDetail
