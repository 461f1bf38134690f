#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// A record for the text files of one day each, as a series or answer lines give it.
struct DayRecord
{
    int date = 0, time = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
    float unadjustedClose = 0, split = 0, dividend = 0;
};

// The records for files of one day each of the securities a run stores one after another, kept
// until they are written together: a file of one day then takes the records of many securities
// in one opening, where each record would open, lock and close it. Guarded by the run's store
// lock; written by QuoteStoring.
struct DayRecordBatch
{
    struct Security
    {
        QString name, symbol, textSymbol;
        QString textFolder, listFile;   // where its errors are logged
        QString spanFile;                // which security it is, in its folder
        QList<DayRecord> records;
        QStringList paths;               // the file of each record
        // Counted as stored once its records are written (what else it stored was stored).
        bool counted = false;
        int slot = -1;                   // the download window's row that shows it, if any
    };
    bool deferring = false;
    QList<Security> securities;
    QSet<QString> alikeIdentities;   // of the securities' list (CQuoteTextFile::m_alikeIdentities)
    QElapsedTimer waiting;           // since the first security came
    // Told when a first security starts to wait, so the batch's clock counts from then.
    std::function<void()> firstWaits;
    // Whether the records of the security being stored could not all be written: without waiting,
    // or with the batch its arrival wrote.
    bool lastWriteFailed = false;
};
