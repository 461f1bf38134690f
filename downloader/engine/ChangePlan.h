#pragma once

#include "platform/metastock/MetaStockFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The plan of a change of several files (a symbol list's Save, a removal, a rename of the errors
// window), written down where the next start finds it before the change touches any file: every
// file it may change or delete, each with a copy of what it holds kept in the plan's folder, every
// name it may make, and the symbol list it writes last. A change stopped half-way (the program
// killed, the machine gone down) is then finished where the list was written and put back where it
// was not, so that the files, the MetaStock folder and the list always agree. The plan's file is
// locked while its change runs: another Tickhaul waits for it and never settles it twice.
class ChangePlan
{
public:
    // Where plans are kept: a folder of the program folder.
    static QString Folder();
    // Settles the plans in folder left by changes that stopped: each finished or put back, its
    // copies gone. A plan whose change still runs in another Tickhaul is waited for. One plain
    // sentence per plan found, for the user; empty when there was none.
    static QStringList SettleLeft(const QString &folder = Folder());
    // Tests: called as settling begins to wait for a change that still runs.
    static void SetWaitHook(std::function<void()> hook);
    // Tests: called before every step of a change, its plan written for it.
    static void SetStepHook(std::function<void()> hook);

    // what: what the change is, as the user knows it ("the Save of the symbol list …").
    explicit ChangePlan(const QString &what, const QString &folder = Folder());
    // A plan begun and not ended is put back.
    ~ChangePlan();
    ChangePlan(const ChangePlan &) = delete;
    ChangePlan &operator=(const ChangePlan &) = delete;

    // Makes the plan's folder and takes its lock; false with Why() when it cannot.
    bool Begin();
    QString Why() const { return m_why; }
    // Notes files the change may change, delete or make: a copy of each that is there is kept
    // (a second name of the same file where the file is only ever replaced by a new one, else a
    // copy of its bytes: inPlace), a link as the link it is, a name that is not there to be made.
    // Noted after Ready, the notes are written through before the step that needs them.
    bool Note(const QStringList &paths, bool inPlace = false);
    // The index files of a MetaStock folder and the data file of each of symbols in it: what a
    // change of its securities may change.
    bool NoteMetaStock(const QString &folder, const QStringList &symbols = {});
    // The symbol list the change writes last: written, the change is to be finished.
    bool NoteList(const QString &listFile);
    // The plan is whole: the change may begin.
    bool Ready();
    // Before each step of the change; false (and the step is not taken) when the plan could not
    // note what the step makes: names a file steps aside to until the change's end, which go
    // when the change is finished or put back.
    bool Step(const QStringList &made = {});
    // The list is written: from here the change is finished, whatever stops it.
    bool ListWritten();
    // The change is kept: the copies and the plan go.
    void Finish();
    // Every file noted as it was before the change; what could not be, for the user.
    QStringList PutBack();

private:
    struct Record
    {
        QString kind;   // "file", "inplace", "link", "absent", "aside", "list"
        QString path;
        QString detail; // the copy's name, the link's target, the list's identity
    };
    bool append(const QStringList &lines);
    bool note(const QStringList &paths, bool inPlace, bool aside);
    bool noteOne(const QString &path, bool inPlace, QStringList &lines, bool aside);
    void end();

    static bool listWasWritten(const QList<Record> &records, bool marked);
    // removeMade: the names the change made go too (its owner stopped, nobody put them back).
    static QStringList putBack(const QString &planFolder, const QList<Record> &records, bool removeMade);
    static void finish(const QString &planFolder, const QList<Record> &records);

    QString m_what;
    QString m_folder;
    QString m_planFolder;
    std::unique_ptr<MetaStockFile> m_lock;
    QList<Record> m_records;
    QSet<QString> m_noted;
    bool m_ready = false;
    bool m_ended = false;
    int m_copies = 0;
    QString m_why;
};
