#pragma once

#include "downloader/base/CStringArrayEx.h"

#include <QString>

// The fields of a download list that the quote files read (the download list of the shell
// carries them under these names).
struct QuoteListFields
{
    QString m_strTextFolder;
    QString m_strMetaStockFolder;
    QString m_strListFile;
    QString m_strCurrentSymbol;
    QString m_strCurrentName;
    CStringArrayEx m_storeSymbols;
    CStringArrayEx m_storeNames;
    bool m_bIntraday = false;
    int m_nInterval = 1;              // 1 daily, 2 weekly, 3 monthly
    int m_nIntradayMinutes = 0;
    bool m_bTextByLetter = false;
    bool m_bMetaStockByLetter = false;
};
