#pragma once

#include <QString>

class CStringArrayEx;
class IStatusLine;

// Fetches the daily history of one symbol from the MSN chart server in pieces of at most
// 700 days and adds its lines ("|"-separated, date YYYYMMDD) oldest first to the result.
class CMsnChartSource
{
public:
    // A failed piece only leaves its lines out.
    void Download(const QString &symbol, const QString &start, const QString &end, CStringArrayEx &result,
                  IStatusLine *status);

    static QString ServerSymbol(const QString &symbol);
    static QString PieceUrl(const QString &serverSymbol, const QString &pieceStart, const QString &pieceEnd);
};
