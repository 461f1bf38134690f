/*
 * Changes several files of one folder as a unit. Put queues the steps; Apply writes and syncs
 * every new content under its copy name before the first rename, then takes the steps in queue
 * order. A failure while writing only drops the copies, while a later one also rolls back from the
 * old contents given to Put, which ReadExisting can supply.
 */
#include "platform/metastock/MetaStockFolderUpdate.h"

#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/FileWrites.h"

#include <QFile>

#include <cstdio>

void MetaStockFolderUpdate::Put(const QString &name, const QString &copyName, std::optional<QByteArray> content,
                                std::optional<QByteArray> old)
{
    // Absent before and absent after: no step is queued, so undo can take a missing old to mean
    // the step created the file.
    if (!content && !old)
        return;
    // The names are settled now: a rename must not change which entry a later step finds.
    m_steps.append({MetaStockFile::Resolve(m_folder, name), MetaStockFile::Resolve(m_folder, copyName),
                    std::move(content), std::move(old)});
}

bool MetaStockFolderUpdate::Apply()
{
    for (Step &step : m_steps) {
        if (!step.content)
            continue;
        step.copyWritten = writeThrough(step.copyPath, *step.content);
        if (!step.copyWritten) {
            removeCopies();
            return false;
        }
    }
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        Step &step = m_steps[i];
        const bool done = step.content ? renameFile(step.copyPath, step.path) : removeFile(step.path);
        if (!done) {
            // If step 2 fails, undo(2) reverts step 1, then step 0; step 2 itself replaced
            // nothing, and removeCopies drops its copy.
            undo(i);
            removeCopies();
            return false;
        }
        step.copyWritten = false;
    }
    FileWrites::SyncFolder(m_folder);
    return true;
}

void MetaStockFolderUpdate::undo(qsizetype taken)
{
    // Each step taken is undone through its copy's name, whose copy the rename used up.
    for (qsizetype i = taken - 1; i >= 0; --i) {
        const Step &step = m_steps.at(i);
        // The restore calls Rename directly, so a replaced renameFile does not affect it.
        if (!step.old)
            removeFile(step.path);
        else if (!writeThrough(step.copyPath, *step.old) || !Rename(step.copyPath, step.path))
            removeFile(step.copyPath);
    }
}

void MetaStockFolderUpdate::removeCopies()
{
    for (Step &step : m_steps) {
        if (step.copyWritten)
            removeFile(step.copyPath);
        step.copyWritten = false;
    }
}

bool MetaStockFolderUpdate::writeThrough(const QString &path, const QByteArray &content)
{
    MetaStockFile copy;
    if (copy.Open(path, MetaStockFile::Mode::CreateTruncate) != 0)
        return false;
    if (!copy.Write(content.constData(), content.size()) || !copy.Sync()) {
        copy.Close();
        removeFile(path);
        return false;
    }
    copy.Close();
    return true;
}

bool MetaStockFolderUpdate::removeFile(const QString &path)
{
    // A file already absent counts as removed; only a failed delete gives false.
    return !MetaStockFile::FileExists(path) || QFile::remove(path);
}

bool MetaStockFolderUpdate::Rename(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool MetaStockFolderUpdate::ReadExisting(const QString &folder, const QString &name, std::optional<QByteArray> &bytes)
{
    bytes.reset();
    const QString path = MetaStockFile::Resolve(folder, name);
    if (!MetaStockFile::FileExists(path))
        return true;
    MetaStockFile file;
    if (file.Open(path, MetaStockFile::Mode::Read) != 0)
        return false;
    const int64_t length = file.Length();
    if (length < 0)
        return false;
    QByteArray content(qsizetype(length), '\0');
    // A file that shrank after Length was taken reads short and fails here, with bytes still
    // unset.
    if (file.ReadAt(0, content.data(), length) != length)
        return false;
    // An empty file gives a present value of zero length, unlike the none of an absent file.
    bytes = std::move(content);
    return true;
}
