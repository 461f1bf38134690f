#pragma once

#include <QString>

// File names of a MetaStock folder, created in these capitals and found without regard to case.
namespace MetaStockNames {

inline const QString Master = QStringLiteral("MASTER");
inline const QString Emaster = QStringLiteral("EMASTER");
inline const QString Xmaster = QStringLiteral("XMASTER");
inline const QString MasterCopy = QStringLiteral("MASTER_");
inline const QString EmasterCopy = QStringLiteral("EMASTER_");
inline const QString XmasterCopy = QStringLiteral("XMASTER_");
inline const QString ChartFolder = QStringLiteral("MSSmart");

} // namespace MetaStockNames
