#pragma once

#include "downloader/app/SymbolListEdits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// The symbol-list editor's questions to the maker's server: the list of exchanges, the
// securities of one exchange, and the ISIN or WKN codes of the table's download symbols.
namespace ExchangeLookups {

// Each request gives nothing when the server cannot be reached, or when stop is set while it runs
// (it is looked at about once a second).
// The exchange names, empty lines left out.
std::optional<QStringList> FetchExchanges(const QString &server, const std::atomic_bool *stop);
std::optional<QStringList> FetchExchangeData(const QString &server, const QString &exchange,
                                             const std::atomic_bool *stop);
// The codes request: "0" ISIN or "1" WKN, then "|" and each download symbol.
QString CodesQuery(int codeType, const QStringList &downloadSymbols);
std::optional<QStringList> FetchCodes(const QString &server, int codeType, const QStringList &downloadSymbols,
                                      const std::atomic_bool *stop);

// Rows for the lines "name|symbol|ISIN" up to the first empty line; with checkDuplicates a
// symbol the table holds already is reported instead of added.
QList<SymbolListEdits::Row> ExchangeRows(const QStringList &lines, const QStringList &tableSymbols, bool checkDuplicates,
                                         bool returnIsin, QString &report);
// The code of each row from the non-empty answer lines in order; empty where none came.
QStringList CodesOfRows(const QStringList &lines, int rowCount);

} // namespace ExchangeLookups
