/*
 * Hands out the process-wide secret store: the replacement if one is set, else the keyring.
 */
#include "platform/secrets/SecretStore.h"

#include "platform/secrets/KeychainSecretStore.h"

#include <atomic>

namespace {

std::atomic<SecretStore *> replacement{nullptr};

} // namespace

SecretStore &SecretStore::Instance()
{
    if (SecretStore *store = replacement.load())
        return *store;
    // Built on the first call that finds no replacement, and kept from then on.
    static KeychainSecretStore keyring(QStringLiteral("Tickhaul"));
    return keyring;
}

void SecretStore::SetInstance(SecretStore *store)
{
    replacement.store(store);
}
