#pragma once

#include <QString>
#include <QStringList>

// One file operation (move, copy, delete or rename) over a list of sources and targets, set up
// and then run once, as the folder tools hand it their paths. A source whose name holds "*" or
// "?" stands for the matching entries of its folder. Removing operations keep to the folders
// they name: they refuse an empty path, the root, the home folder and the folders that hold it,
// and never follow a link out of the folder.
class CShellFileTask
{
public:
    enum Operation { Move = 1, Copy = 2, Delete = 3, Rename = 4 };
    // The option flags, with the values the stored settings and callers know.
    enum Flag {
        MultiDestFiles = 0x1,
        Silent = 0x4,
        RenameOnCollision = 0x8,
        NoConfirmation = 0x10,
        AllowUndo = 0x40,
        FilesOnly = 0x80,
        SimpleProgress = 0x100,
        NoConfirmMakeDir = 0x200,
    };
    // The result of a run that was refused or failed part-way.
    static constexpr int Failed = 0x402;

    CShellFileTask() = default;

    void Reset();
    bool AddSource(const QString &path);
    bool AddTarget(const QString &path);
    // Nothing asks the user here: without noConfirmation an existing target is left alone.
    void SetOperation(Operation operation, bool silent, bool allowUndo, bool filesOnly, bool noConfirmation,
                      bool noConfirmMakeDir, bool renameOnCollision, bool simpleProgress);
    void SetOperationFlags(int operation, int flags);
    void SetProgressTitle(const QString &title) { m_progressTitle = title; }

    QStringList GetSources() const { return m_sources; }
    QStringList GetTargets() const { return m_targets; }
    QString GetProgressTitle() const { return m_progressTitle; }
    int GetFlags() const { return m_flags; }
    bool WasAborted() const { return m_aborted; }
    // Why the last run failed; empty after a success.
    QString errorString() const { return m_errorString; }

    // True only when the operation ran and every source was handled. started tells whether it
    // ran at all (a task that is not ready, or whose targets do not fit its sources, does not).
    bool Execute(bool *started = nullptr, int *result = nullptr, bool *aborted = nullptr);

    // Whether a removing operation may take this path (a folder, or a name pattern inside one).
    static bool MayRemove(const QString &path);

private:
    bool run();
    bool expand(const QString &source, QStringList &paths);
    bool removePath(const QString &path);
    bool transfer(const QString &from, const QString &to, bool move);
    QString freeName(const QString &path) const;
    bool fail(const QString &why);

    bool m_ready = false;
    bool m_started = false;
    bool m_aborted = false;
    int m_operation = 0;
    int m_flags = 0;
    QStringList m_sources;
    QStringList m_targets;
    QString m_progressTitle;
    QString m_errorString;
};
