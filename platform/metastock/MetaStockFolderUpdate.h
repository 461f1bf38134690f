#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Whole-file changes to one folder that take effect together or not at all. Every new content is
// first written through to the disk under its copy's name beside the file it replaces; only then
// are the copies renamed over their files (and the files to go removed), in the order given. When
// a step fails, the steps already taken are undone from the old contents and the copies go. The
// caller orders the steps so that the folder between any two of them is one readers can read.
class MetaStockFolderUpdate
{
public:
    explicit MetaStockFolderUpdate(QString folder) : m_folder(std::move(folder)) {}

    // After Apply the file name holds content, or is gone when there is no content; old is what
    // it holds now (none: there is no such file), written back when a later step fails.
    void Put(const QString &name, const QString &copyName, std::optional<QByteArray> content,
             std::optional<QByteArray> old);
    bool Apply();

    // A file's whole content, none when there is no such file; false when it is there but
    // cannot be read.
    static bool ReadExisting(const QString &folder, const QString &name, std::optional<QByteArray> &bytes);

    // Renames a written copy over its file; tests make it fail.
    std::function<bool(const QString &from, const QString &to)> renameFile = &MetaStockFolderUpdate::Rename;
    static bool Rename(const QString &from, const QString &to);

private:
    struct Step
    {
        QString path;
        QString copyPath;
        std::optional<QByteArray> content;
        std::optional<QByteArray> old;
        bool copyWritten = false;
    };
    static bool writeThrough(const QString &path, const QByteArray &content);
    static bool removeFile(const QString &path);
    void undo(qsizetype taken);
    void removeCopies();

    QString m_folder;
    QList<Step> m_steps;
};
