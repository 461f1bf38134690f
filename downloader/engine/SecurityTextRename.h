#pragma once

#include "downloader/engine/SecurityRemoval.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "platform/runtime/FileWrites.h"

#include <QList>
#include <QString>
#include <QStringList>


// A change of securities' names or symbols carried into the text quote files their list's
// downloads stored, so that the next download stores beside their days, not a second time, and a
// removal finds them: their own files take their new names, their lines in the files they share
// with other securities carry their new texts, the spans of their stored dates go with them.
// Everything is prepared first, nothing changed: a file another program holds past the wait, a
// file or folder that cannot be written or a new name that is taken refuses the whole change,
// which the caller then does not make either. Then it is put in place together.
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
    // Puts what Prepare made in place. What could not be changed after all (another program took
    // a file meanwhile), and lines that stay as they were because they cannot be told from another
    // security's, each with why, for the user; empty when everything went.
    QStringList PutInPlace();

private:
    // A file of the securities: its new content written beside it (fresh, empty when its lines
    // stay), and its new name (target, the path itself when it keeps its name).
    struct File
    {
        QString path;
        QString fresh;
        QString target;
        FileWrites::Identity stamp;
    };
    QStringList storedFiles(const SecurityRemoval::Security &security);
    bool prepareFile(const QString &path, const QString &target, const QStringList &givenUp, File &file);
    QString refusal(const QString &path, const QString &held) const;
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
};
