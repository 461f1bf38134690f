#include "platform/runtime/BusyScope.h"
#include "platform/secrets/KeychainSecretStore.h"
#include "platform/secrets/MemorySecretStore.h"

#include "tests/support/QtPrinters.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(SecretStoreTest, ReplacedStoreKeepsSecretsUntilRemoved)
{
    MemorySecretStore memory;
    SecretStore::SetInstance(&memory);
    SecretStore &store = SecretStore::Instance();
    EXPECT_EQ(&store, &memory);
    EXPECT_FALSE(store.Read(u"DownloadOptions/m_strProxyPassword"_qs).has_value());
    EXPECT_TRUE(store.Write(u"DownloadOptions/m_strProxyPassword"_qs, u"s3cret"_qs));
    EXPECT_EQ(store.Read(u"DownloadOptions/m_strProxyPassword"_qs).value_or(QString()), u"s3cret"_qs);
    EXPECT_TRUE(store.Remove(u"DownloadOptions/m_strProxyPassword"_qs));
    EXPECT_FALSE(store.Remove(u"DownloadOptions/m_strProxyPassword"_qs));
    SecretStore::SetInstance(nullptr);
    EXPECT_NE(&SecretStore::Instance(), &memory);
}

// A keyring call on the window thread waits as work of its own: what runs meanwhile (a timer, a
// click) finds the program busy, so nothing frees what the caller holds; with no keyring at all
// the call still ends, saying the secret is not there.
TEST(SecretStoreTest, AKeyringWaitOnTheWindowThreadIsWork)
{
    KeychainSecretStore keyring(u"Keyring wait test"_qs);
    bool ran = false;
    bool busy = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        busy = BusyScope::isBusy();
    });
    EXPECT_FALSE(keyring.Read(u"never written"_qs).has_value());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(BusyScope::isBusy());
}

} // namespace
