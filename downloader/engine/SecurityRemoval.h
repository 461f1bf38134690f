#pragma once

#include "downloader/engine/CSymbolList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CTextFormat;

// Removing a security from its symbol list together with the data the list's downloads stored
// for it: its records in the list's MetaStock folder and its text quote files. The errors
// window, the symbol-list editor and the main window remove through it alike.
namespace SecurityRemoval {

// A security as its list holds it: name, symbol in the folder, download symbol.
struct Security
{
    QString name;
    QString symbol;
    QString downloadSymbol;
};

// Where a list keeps its securities' data (absolute folders).
struct Place
{
    QString listFile;
    QString metaStockFolder;
    bool metaStockByLetter = false;
    QString textFolder;
    bool textByLetter = false;
    // The securities the list holds (the one removed among them): of files several share, the
    // lines of one written alike with another's stay.
    QList<Security> listed;
};

Place PlaceOf(const CSymbolList &list, const QString &listFile);

// The data a removal of the security deletes, as it stands now.
struct Data
{
    QString metaStockFolder;   // the folder holding its records; empty when none does
    QStringList files;         // text files of its own, every interval and date
    QStringList sharedFiles;   // files shared with other securities that hold lines of it
    QStringList untold;        // shared files whose lines do not say whose they are: they stay
    QStringList alikeFiles;    // shared files holding lines written alike with another security's: they stay
    QString alike;             // that security's symbol
};
// metaStock: the MetaStock folder is to be cleared as well.
Data Find(const Place &place, const Security &security, const CTextFormat &format, bool metaStock);
// "SYMBOL: its records in the MetaStock folder …; the text files …", empty when there is no data.
QString DataLine(const QString &symbol, const Data &data);
// The question with, after it, the data lines that are not empty, below heading.
QString Question(const QString &question, const QStringList &dataLines, const QString &heading);

struct Outcome
{
    QString why;              // the removal did not start: why (nothing changed)
    QString removedFrom;      // what went: "the MetaStock folder … and its text file …"
    QStringList filesKept;    // text files that stayed, each with why
};
// Removes the security's data: first writable() is asked whether its list can take the change
// after, and its own text files are locked; then its records leave the MetaStock folder, its text
// files and their last-date files are deleted, and its lines leave shared files through a new
// file that takes each one's place. False with why when nothing changed (the list cannot be
// written, the folder or a text file is kept by another program past the wait). A file that
// could not be deleted or changed stays and is named in filesKept.
bool RemoveData(const Place &place, const Security &security, const CTextFormat &format, bool metaStock,
                const std::function<bool()> &writable, Outcome &outcome);

enum class Result { Removed, NotFound, Kept, Unreadable, WriteFailed };
// Finds the security in the list (find gives its position, or -1) and removes it with its data,
// as one change of the list that no other writer comes between. Kept: nothing changed (why in
// the outcome); WriteFailed: the data went, the list could not be written after and still names it.
Result RemoveFromList(ISymbolListFiles &files, const QString &listFile, const std::function<int(const CSymbolList &)> &find,
                      const CTextFormat &format, bool metaStock, Outcome &outcome);

// What a symbol list that cannot be written is called, with the cause where the file system shows it.
QString UnwritableList(const QString &path);
// Why a change of the folder was refused.
QString RefusalText(const QString &folder, int32_t code);

} // namespace SecurityRemoval
