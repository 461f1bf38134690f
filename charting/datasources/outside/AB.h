#pragma once

#include "platform/runtime/RtError.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

class IBrokerApplication;
class JetDatabase;
class JetTable;

// Keeps AmiBroker's groupings (sectors, industries, markets, watch lists, index stocks and
// favourites) as Portfolio rows of source 3, keyed by name, with industries linked under
// their sectors. Groupings that are gone are hidden, never deleted.
namespace AB {

// Grouping kinds, as nABTypeID holds them.
namespace GroupingKind {
constexpr int32_t Sector = 1;
constexpr int32_t Industry = 2;
constexpr int32_t Market = 3;
constexpr int32_t WatchList = 4;
constexpr int32_t IndexStocks = 5;
constexpr int32_t Favourites = 6;
} // namespace GroupingKind

// Where AmiBroker keeps its data folder: its own per-user defaults key.
inline const QString DefaultsKey = QStringLiteral("Software\\AmiBroker\\Defaults");
inline const QString DataDirValue = QStringLiteral("DataDir");
inline const QString SectorFile = QStringLiteral("broker.sectors");
inline const QString IndustryFile = QStringLiteral("broker.industries");
constexpr int32_t WatchListCount = 32;

void UpdatePortfolioList(const std::shared_ptr<JetDatabase> &db, IBrokerApplication &app);

// Finds or adds the row of source 3 and this name and writes its kind and number.
int32_t UpdatePortfolio(JetTable &portfolios, const QString &name, int32_t typeId, const QVariant &abId);
// Links an industry row under the row of the sector with that number.
void LinkPortfolio(JetDatabase &db, JetTable &links, int32_t industryRow, int32_t sectorNumber);

// The folder that holds AmiBroker's data folder, from the DataDir value: up to and including
// the last separator before its last character; empty when there is none.
QString GroupingFolder(const QString &dataDir);

} // namespace AB
