#pragma once

#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/SecurityRemoval.h"

#include <QString>
#include <QStringList>

#include <functional>

class CStringArrayEx;
class CTextFormat;
class ISymbolListFiles;

// Downloading failed securities again: temporary symbol lists (".tk") that hold only the
// failed securities of their source lists, and the check for ticker symbols that changed.
namespace DownloadAgain {

enum Kind { Errors = 0, Warnings = 1, ErrorsAndWarnings = 2 };

// The temporary list of a source list: its file name in lower case without its last
// character (".tkh" becomes ".tk"); a name already ending in "tk" stays. The folder is kept
// as it is, since paths are matched exactly here.
QString TemporaryListName(const QString &listFile);
// True for a temporary list (its name ends in ".tk"): a run that downloads it removes it after.
bool IsTemporaryList(const QString &listFile);
// The entries a build works through: errors, warnings, or errors followed by warnings.
QList<CDownloadErrorLog::Entry> WorkingEntries(CDownloadErrorLog &log, int kind);
// Appends the temporary lists (and whole lists that were missing) to againLists; step is
// called once per entry (the progress window's step), and may be empty.
void BuildAgainLists(CDownloadErrorLog &log, int kind, ISymbolListFiles &files, CStringArrayEx &againLists,
                     const std::function<void()> &step = {});
// The data a removal of the checked entries' securities deletes, a line for each security that
// has some (SecurityRemoval::DataLine); for the question asked before. The text folders are listed
// into listing, which the removal then uses; sharedFiles, when given, counts the files of several
// securities the removal reads (the steps of its progress besides one per entry); stayingLines,
// when given, gets what of their data stays (SecurityRemoval::StayingLine).
QStringList RemovalData(const QList<CDownloadErrorLog::Entry> &checked, const CTextFormat &format, ISymbolListFiles &files,
                        SecurityRemoval::Listing &listing, int *sharedFiles = nullptr, QStringList *stayingLines = nullptr);
// Removes the securities of the checked entries from their symbol lists with their data
// (SecurityRemoval::RemoveFromList). A security whose list cannot be written, whose folder keeps
// it (held by another program past the wait, a folder that cannot be written) or whose text file
// another program stores into past the wait stays in its list, and notRemoved gets a line
// "symbol: why" when nothing of its data changed; partlyRemoved gets a line when some went all the
// same (lines it shared with other securities, before the refusal) or when the list could not be
// written after its data had gone, saying what went and what stayed. A list that could not be read
// is named in unreadableLists; a text file that stayed (it could not be deleted or changed) a line
// "symbol: file: why" in filesKept. Once the user stops, the security being removed stays in its
// list and the entries after it are not looked at (notRemoved names them). True when every
// security went whole. progress steps once per entry and once per shared file read.
bool RemoveFromSymbolLists(const QList<CDownloadErrorLog::Entry> &checked, const CTextFormat &format,
                           ISymbolListFiles &files, QStringList &unreadableLists, QStringList &notRemoved,
                           QStringList &partlyRemoved, QStringList &filesKept, const SecurityRemoval::Progress &progress = {},
                           SecurityRemoval::Listing *listing = nullptr);
// Asks the quote server about every error entry's symbol and renames changed ones in their list
// and folder; a security its folder keeps under the old symbol, or whose list cannot be written,
// keeps the old symbol in both. Returns the report text (empty when every look-up was answered and
// nothing changed): it first counts the symbols whose look-up failed, by cause, then names each
// change, each rename that was not made and why, and a folder renamed whose list could not be
// written after.
QString InspectInvalidSymbols(const QList<CDownloadErrorLog::Entry> &errors, ISymbolListFiles &files,
                              const std::function<void()> &step = {});
// The address that asks the quote server whether a symbol has changed.
QString InspectUrl(const QString &symbol);
// The new symbol named by an inspection answer; empty when the symbol has not changed.
QString ChangedSymbol(const QString &answer);
// Whether the entry's list still names its security, as a removal looks for it there; true when
// the list cannot be read.
bool StillListed(ISymbolListFiles &files, const CDownloadErrorLog::Entry &entry);

} // namespace DownloadAgain
