#pragma once

#include <QString>

#include <optional>

// Where the programs keep passwords of web services and proxies: never in settings, logs or
// reports. One process-wide store, the desktop keyring unless a test puts another in place.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // Nothing when the secret is unknown or no keyring answers; the caller then asks again.
    virtual std::optional<QString> Read(const QString &key) = 0;
    virtual bool Write(const QString &key, const QString &secret) = 0;
    virtual bool Remove(const QString &key) = 0;

    static SecretStore &Instance();
    // Replaces the process-wide store (not owned); nullptr restores the keyring.
    static void SetInstance(SecretStore *store);
};
