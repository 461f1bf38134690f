#pragma once

#include "platform/secrets/SecretStore.h"

#include <QHash>

#include <mutex>

// The desktop keyring through QtKeychain. Each call waits for its keyring job; a secret read
// once is kept in memory for the life of the process so worker threads rarely ask the keyring.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(const QString &service);

    std::optional<QString> Read(const QString &key) override;
    bool Write(const QString &key, const QString &secret) override;
    bool Remove(const QString &key) override;

private:
    QString m_service;
    std::mutex m_mutex;
    QHash<QString, QString> m_cache;
};
