#pragma once

#include "downloader/base/CStringArrayEx.h"
#include "downloader/quotefiles/QuoteListFields.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class IStatusLine;

// One symbol list prepared for a download run: its folders and symbols, the answers of its
// list requests and, per symbol, the answer lines a worker left for the storing. The shell's
// download list; the engine defines the fields it uses until the shell's class stands.
class CDownloadList : public QuoteListFields
{
public:
    QString m_strRequestUrl;
    CStringArrayEx m_answerLines;
    int m_nBatch = -1;
    CStringArrayEx m_requestSymbols;
    CStringArrayEx m_symbols;
    CStringArrayEx m_dividendTexts;
    // Per symbol the answer lines of its worker; none for a symbol without answer.
    std::vector<std::unique_ptr<CStringArrayEx>> m_results;
    int m_nServer = -1;
    int m_nSessionStart = 0;
    int m_nSessionEnd = 0;
    bool m_bDownload = false;
    // The entries whose missing days the run failed to fetch or store: their answer line is left
    // out too, so that what they are stored through stays before the gap the next update fills.
    QSet<int> m_historyMissing;
    // The download symbols of an update's securities new to the list's files: neither their
    // history nor the day's quote is stored, so that they stay new until a download of new
    // securities stores their history whole.
    QSet<QString> m_newSecurities;
    // The identities of the securities whose lines the run's shared text files cannot tell
    // apart, once the run has looked (QuoteStoring::MarkAlikeInTextFiles).
    bool m_bAlikeKnown = false;
    QSet<QString> m_alikeIdentities;
    QString m_strFrom;
    QString m_strTo;

    // Hand-off to the worker being started; written by the dispatcher only.
    int m_nHandoffSlot = 0;
    int m_nHandoffSymbol = 0;
    IStatusLine *m_pHandoffStatus = nullptr;
};
