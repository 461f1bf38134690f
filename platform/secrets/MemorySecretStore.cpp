/*
 * Answers reads, writes and removals from one hash, holding a mutex through each call so that
 * threads can share the store.
 */
#include "platform/secrets/MemorySecretStore.h"

std::optional<QString> MemorySecretStore::Read(const QString &key)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_secrets.constFind(key);
    if (found == m_secrets.constEnd())
        return std::nullopt;
    return *found;
}

bool MemorySecretStore::Write(const QString &key, const QString &secret)
{
    std::lock_guard lock(m_mutex);
    m_secrets.insert(key, secret);
    return true;
}

bool MemorySecretStore::Remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    // False when the key was not stored.
    return m_secrets.remove(key) > 0;
}
