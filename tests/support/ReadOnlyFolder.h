#pragma once

#include <QString>

// Takes the write access to a folder away from this process while it lives. Its permissions do
// it for an ordinary user; permissions do not bind root, so there the folder is bound read-only
// onto itself in a mount namespace of the calling thread's own (only that thread sees it).
// ReadOnly() is false when neither way was open (root without the right to mount, as in a
// container); Reason() then says why, for the test to name when it skips.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool ReadOnly() const { return m_readOnly; }
    QString Reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
    bool m_readOnly = false;
    bool m_mounted = false;
};
