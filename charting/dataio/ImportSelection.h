#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class clsImportFile;

// The files chosen for import, kept for as long as the program runs: filled from the
// file-selection window or the command line, checked against the disk and emptied when the
// import windows close. No two entries are equal when letter case is ignored, and a path
// enters only while a file exists there.
class ImportSelection
{
public:
    // Share done, 0 to 1, while a long sort runs; the host shows it and lets events run.
    using Progress = std::function<void(float fraction)>;

    const QStringList &files() const { return m_files; }
    int count() const { return int(m_files.size()); }

    // Answers the paths that entered, in order, for the window's list.
    QStringList AddToSelectedFiles(const QStringList &paths);
    // The list entry of a selected file: its name as the disk spells it, " (", the path, ")".
    static QString listEntry(const QString &path);
    void CheckSelectedFiles();
    void RemoveAllSelectedFiles() { m_files.clear(); }
    // 0-based list positions, the last first, so no removal shifts one still to come.
    void RemoveSpecifiedFiles(const QList<int32_t> &positions);

    // Data files to import and at most one portfolio list file (.CVP). True when a portfolio
    // list file was named or the selection holds a file afterwards.
    bool ValidCommandLine(const QString &commandLine, QString &portfolioFile);
    // 1-based position of the blank that ends the token starting at start; 0 when none.
    static int32_t GetNextSpacePos(int32_t start, const QString &text);

    // Oldest file first, by last-modified time.
    void sortByDate(const Progress &progress = {});
    // Ascending by file name (character codes: capitals first).
    static void sortByName(QList<clsImportFile *> &files, const Progress &progress = {});
    // MASTER, EMASTER or F#*.DOP: files read by the MetaStock source, not imported.
    static bool isMetastockFileName(const QString &fileName);
    bool hasMetastockFile() const;

private:
    QStringList m_files;
};
