#include "platform/secrets/KeychainSecretStore.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

// Runs a keyring job to its end on the calling thread; true when it reported no error.
bool runJob(QKeychain::Job &job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &service)
    : m_service(service)
{
}

std::optional<QString> KeychainSecretStore::Read(const QString &key)
{
    std::lock_guard lock(m_mutex);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return *cached;
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    if (!runJob(job))
        return std::nullopt;
    m_cache.insert(key, job.textData());
    return job.textData();
}

bool KeychainSecretStore::Write(const QString &key, const QString &secret)
{
    std::lock_guard lock(m_mutex);
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(secret);
    if (!runJob(job))
        return false;
    m_cache.insert(key, secret);
    return true;
}

bool KeychainSecretStore::Remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_cache.remove(key);
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    return runJob(job);
}
