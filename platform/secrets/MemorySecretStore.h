#pragma once

#include "platform/secrets/SecretStore.h"

#include <QHash>

#include <mutex>

// Secrets held in memory only: for tests and for a session without a keyring.
class MemorySecretStore : public SecretStore
{
public:
    std::optional<QString> Read(const QString &key) override;
    bool Write(const QString &key, const QString &secret) override;
    bool Remove(const QString &key) override;

private:
    std::mutex m_mutex;
    QHash<QString, QString> m_secrets;
};
