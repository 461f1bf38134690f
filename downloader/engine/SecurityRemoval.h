#pragma once

#include "downloader/engine/CSymbolList.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CTextFormat;
struct QuoteListFields;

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

// Where a list's downloads store its securities' data (absolute folders).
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
    // The securities of other lists whose downloads write to the same text folder: a file whose
    // name differs from the security's only in case stays where one of them has that name.
    QList<Security> others;
};
// Found as a download of the list finds it: the list's folders (the default folders where it
// names none), or the one folders of the options that keep every list there.
Place PlaceOf(const CSymbolList &list, const QString &listFile);

// The files of the text folders that one removal (a question and what follows it) looks in,
// each folder listed once for all its securities.
class Listing
{
public:
    QStringList FilesOf(const QuoteListFields &list);

private:
    QHash<QString, QStringList> m_files;
};

// The data a removal of the security deletes, as far as names tell: no text file is read.
struct Data
{
    QString metaStockFolder;   // the folder holding its records; empty when none does
    QStringList files;         // text files of its own, every interval and date, split copies too
    QStringList sharedFiles;   // files of several securities, where any lines of it are taken out
    QStringList untold;        // shared files whose lines do not say whose they are: they stay
    QStringList alikeFiles;    // shared files holding lines written alike with another security's: they stay
    QString alike;             // that security's symbol
    QStringList otherLayout;   // files another file-name layout may have stored its quotes in: not read, they stay
};
// The securities of the lists among listFiles, the place's own aside, whose downloads store text
// files in the place's text folder: what Place::others holds.
QList<Security> OthersWritingTo(const Place &place, const QStringList &listFiles, ISymbolListFiles &files);

// metaStock: the MetaStock folder is to be cleared as well.
Data Find(const Place &place, const Security &security, const CTextFormat &format, bool metaStock, Listing &listing);
// A change of a listed security's texts that is carried with the removal, before it.
struct Renamed
{
    Security from;
    Security to;
};
// Takes out of data (Find's, of the security) what the renames carry to their new texts first:
// stored under the security's texts, it is not there for the removal to delete.
void LeaveToRenames(Data &data, const Place &place, const Security &security, const QList<Renamed> &renames,
                    const CTextFormat &format, Listing &listing);
// "SYMBOL: its records in the MetaStock folder …; its 2 text files …", empty when nothing is deleted.
QString DataLine(const QString &symbol, const Data &data);
// "SYMBOL: its lines in the text file … of several securities, as …": what is left as it is, empty
// when nothing is.
QString StayingLine(const QString &symbol, const Data &data);
// The question with, after it, the data lines that are not empty, below heading, and the staying
// lines that are not empty below a heading of their own.
QString Question(const QString &question, const QStringList &dataLines, const QString &heading,
                 const QStringList &stayingLines = {});

// What a long removal tells its window and asks of it; either may be empty. Both are called on the
// removal's thread.
struct Progress
{
    std::function<void()> step;       // a shared file was read, or a security done
    std::function<bool()> stopped;    // the user asked to stop
};

struct Outcome
{
    QString why;              // the security stays in its list: why
    QStringList deleted;      // what of its data went: "its records in the MetaStock folder …", …
    QStringList filesKept;    // text files that keep quotes of it, each with why
    bool stopped = false;     // the user stopped the removal: nothing of the security changed
};
// "its records in the MetaStock folder … and its text file … were deleted"; empty when nothing was.
QString DeletedText(const Outcome &outcome);

// Removes the security's data: first writable() is asked whether its list can take the change
// after. Each file it shares with other securities is read once and its new content, without the
// security's lines, written whole beside it (FileReplacements); the user may stop meanwhile. Then
// its own text files are locked and its records leave the MetaStock folder; from there the removal
// runs to its end: the new files take their files' places, and its own text files, their last-date
// files and the span of its days kept beside the shared files are deleted. False with why when the
// security is to stay in its list, every file as it was: the list cannot be written, the user
// stopped, the folder or a text file of its own is kept by another program past the wait. A file
// that could not be deleted or changed stays and is named in filesKept.
bool RemoveData(const Place &place, const Security &security, const CTextFormat &format, bool metaStock,
                const std::function<bool()> &writable, Listing &listing, const Progress &progress, Outcome &outcome);

// Every text-folder file a removal of the security may change or delete (its files, the files
// it shares, their last-date files, the spans of its stored dates and their marks), and the
// MetaStock folders it may change: for the plan of the change.
QStringList FilesTouched(const Security &security, const Data &data);
QStringList MetaStockFoldersTouched(const Place &place, const Security &security, bool metaStock);

enum class Result { Removed, NotFound, Kept, Unreadable, WriteFailed };
// Finds the security in the list (find gives its position, or -1) and removes it with its data,
// as one change of the list that no other writer comes between; the securities of the other lists
// among neighbourLists that write to its text folder keep the files of their names (Place::others).
// Kept: it stays listed (why in the outcome); WriteFailed: its data went, the list could not be
// written after and still names it.
Result RemoveFromList(ISymbolListFiles &files, const QString &listFile, const std::function<int(const CSymbolList &)> &find,
                      const CTextFormat &format, bool metaStock, Listing &listing, const Progress &progress,
                      Outcome &outcome, const QStringList &neighbourLists = {});

// "SYMBOL: why", and what went of it before it stopped: for a security that stays in its list.
QString KeptLine(const QString &symbol, const Outcome &outcome);
// What went of a security whose list could not be written after, which still names it.
QString UnwrittenLine(const QString &symbol, const Outcome &outcome, const QString &listFile);

// What a symbol list that cannot be written is called, with the cause where the file system shows it.
QString UnwritableList(const QString &path);
// Why a change of the folder was refused.
QString RefusalText(const QString &folder, int32_t code);

} // namespace SecurityRemoval
