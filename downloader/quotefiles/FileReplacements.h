#pragma once

#include "platform/runtime/FileWrites.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Changes of several files that are made together or not at all, as far as a disk allows: each
// file's new content is first written whole beside it (FileWrites' new files) while nothing of
// the user's has changed, so that a stop or a failure there leaves every file as it was; Commit
// then puts them in place, each by a rename, and runs to its end. A kill at any moment leaves
// every file whole, as it was or as it was to be; what a killed change left beside a file is
// removed by the next writer that takes the file's lock.
class FileReplacements
{
public:
    // Writes the new content of the file at path, read from source (the file itself, or what an
    // earlier change of it prepared), into a new file it makes beside path and syncs, named in
    // fresh; fresh left empty says the file is to go. -1: the file cannot be changed; 0: nothing
    // changes (no new file made); above 0: changed.
    using Change = std::function<int(const QString &source, const QString &path, QString &fresh)>;

    FileReplacements() = default;
    ~FileReplacements();   // what was prepared and not put in place is removed
    FileReplacements(const FileReplacements &) = delete;
    FileReplacements &operator=(const FileReplacements &) = delete;

    // Prepares the change, read under the file's shared lock, after the changes of the file
    // prepared before it; goingWith are files that go when the file goes (its last-date file).
    // What change answered; -1 too when another held the file past the wait (Failure says who).
    int Prepare(const QString &path, const Change &change, const QStringList &goingWith = {});
    QString Failure() const { return m_failure; }
    // Whether something is prepared that Commit would put in place.
    bool IsEmpty() const;

    // Puts every prepared file in place, under its lock: a file written meanwhile by another
    // is changed again from what it holds then. The files that stayed as they were, with why.
    struct Kept
    {
        QString path;
        QString why;
    };
    QList<Kept> Commit();
    // Removes what was prepared; every file stays as it was.
    void Abandon();

private:

    struct Entry
    {
        QString path;
        QList<Change> changes;
        QStringList goingWith;
        QString fresh;         // the new content; empty with gone: the file goes
        bool gone = false;
        FileWrites::Identity read;         // the file as the changes read it
        FileWrites::Identity written;      // the new file as it was written
    };
    // Runs the entry's changes from the file as it stands; false when one fails.
    static bool remake(Entry &entry);
    static QString commitOne(Entry &entry);

    QList<Entry> m_entries;
    QString m_failure;
};
