#include "platform/secrets/MemorySecretStore.h"

#include "tests/support/QtPrinters.h"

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

} // namespace
