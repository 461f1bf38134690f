#include "platform/secrets/KeychainSecretStore.h"

#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <qt6keychain/keychain.h>

namespace {

// Runs a keyring job to its end on the calling thread; true when it reported no error. On the
// window thread the wait is work of its own, which nothing but the program's end asks to stop:
// window messages run only through the one pump, so no close or command frees what the caller
// holds meanwhile. A worker thread runs only its own events while it waits.
bool runJob(QKeychain::Job &job)
{
    bool ended = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&ended] { ended = true; });
    job.setAutoDelete(false);
    job.start();
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        const BusyScope waiting(nullptr, {}, BusyScope::StoppedBy::ProgramEnd);
        while (!ended)
            BusyScope::pumpMessages(QEventLoop::WaitForMoreEvents);
    } else {
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        if (!ended)
            loop.exec();
    }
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
