#pragma once

#include "downloader/engine/SecurityRemoval.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/FileWrites.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>


// A change of securities' names or symbols carried into the text quote files their list's
// downloads stored, so that the next download stores beside their days, not a second time, and a
// removal finds them: their own files take their new names, their lines in the files they share
// with other securities carry their new texts, the spans of their stored dates go with them.
// Everything is prepared first, nothing changed: a file another program holds past the wait, a
// file or folder that cannot be written or a new name that is taken refuses the whole change,
// which the caller then does not make either. Then it is put in place together, what it replaces
// kept, and either kept for good once the caller's own change (the list) is made, or put back.
class SecurityTextRename
{
public:
    struct Change
    {
        SecurityRemoval::Security from;
        SecurityRemoval::Security to;
    };

    SecurityTextRename(const SecurityRemoval::Place &place, const CTextFormat &format);
    // What was prepared and not put in place goes.
    ~SecurityTextRename();
    SecurityTextRename(const SecurityTextRename &) = delete;
    SecurityTextRename &operator=(const SecurityTextRename &) = delete;

    // The files Prepare reads, one progress step each.
    int Steps(const QList<Change> &changes);
    // The files' new contents written beside them, their new names checked. False with Why()
    // when the change cannot be carried (or the user stopped it): nothing changed then.
    bool Prepare(const QList<Change> &changes, const SecurityRemoval::Progress &progress = {});
    QString Why() const { return m_why; }
    // Puts what Prepare made in place, the files locked, what they held and their names kept to
    // put them back. False with Why() when a file cannot be changed after all (another program
    // took it, or its new name, meanwhile): what was put in place is then put back, and what
    // could not be is in left, for the user.
    bool PutInPlace(QStringList &left);
    // Puts every file back as it was before PutInPlace; what could not be, for the user.
    QStringList PutBack();
    // Every file PutInPlace may change or delete (the files, their last-date files, the spans of
    // stored dates and their marks, the new names): for the plan of the change, once prepared.
    QStringList Touches() const;
    // Called before each step of PutInPlace with the names the step makes that Touches does not
    // know yet (a name a file of a ring steps aside to); false stops the change there.
    void SetStepNote(std::function<bool(const QStringList &made)> note) { m_stepNote = std::move(note); }
    // Keeps the change for good: what was kept to put it back goes, and the files are let go.
    // Lines that stay as they were because they cannot be told from another security's, each
    // with why, for the user.
    QStringList Keep();

private:
    // A file of the securities: its new content written beside it (fresh, empty when its lines
    // stay), and its new name (target, the path itself when it keeps its name).
    struct File
    {
        QString path;
        QString fresh;
        QString target;
        FileWrites::Identity stamp;
        QString kept; // what the file held, once fresh took its place
    };
    // A name a file took in PutInPlace (a text file, its last-date file).
    struct Move
    {
        QString from, to;
    };
    // A span of stored dates carried to new texts, with copies of the span files it changed (to
    // empty where it made that file).
    struct SpanMove
    {
        QString from, to;
        QString keptFrom, keptTo;
        bool markMade = false;   // the new texts' mark of a span kept
    };
    QStringList storedFiles(const SecurityRemoval::Security &security);
    bool prepareFile(const QString &path, const QString &target, const QStringList &givenUp, File &file);
    bool rewrite(File &file);
    static QString takenText(const CQuoteTextFile::Renaming &renaming, const QStringList &holding);
    QString refusal(const QString &path, const QString &held) const;
    bool placeFile(File &file);
    bool moveSpan(const QString &folder, const CQuoteTextFile::Renaming &renaming);
    bool step(const QStringList &made);
    void discard();

    SecurityRemoval::Place m_place;
    CTextFormat m_format;
    SecurityRemoval::Listing m_listing;
    QList<CQuoteTextFile::Renaming> m_renamings;    // every change
    QList<CQuoteTextFile::Renaming> m_lineRenamings; // the changes whose lines can be told apart
    QList<File> m_files;
    QStringList m_folders;                          // where spans of stored dates may be kept
    QStringList m_alikeNotes;
    QString m_why;
    std::function<bool(const QStringList &)> m_stepNote;
    // What PutInPlace changed, in order, until it is kept or put back, and the files it holds
    // until then: the text files' locks, the copies of spans open.
    bool m_placed = false;
    QList<Move> m_moves;
    QList<SpanMove> m_spanMoves;
    std::list<MetaStockFile> m_held;
};
