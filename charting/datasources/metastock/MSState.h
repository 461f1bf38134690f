#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>

class JetDatabase;

// The module state of MS, shared by its source files only.
struct MSState
{
    std::shared_ptr<JetDatabase> db;
    int32_t source = 0;
    bool rescan = false;
    int32_t openFolders = 0;
    bool referencesReady = false;
    QHash<QString, int32_t> references;   // "D" + nMSDirID -> count, never 0

    static MSState &get();
};

namespace MSLimits {
constexpr int32_t MaxOpenFolders = 20;
constexpr int32_t FoldersClosedAtLimit = 15;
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
