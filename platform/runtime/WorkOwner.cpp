/*
 * Keeps one owner pointer per thread and one shared list of cancelled owners; cancelled() looks
 * the calling thread's pointer up in that list. Pointers are compared, never dereferenced. The
 * mutex guards just the list, since each thread reaches its own pointer alone.
 */
#include "platform/runtime/WorkOwner.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

thread_local const void *threadOwner = nullptr;

std::mutex cancelledMutex;
std::vector<const void *> cancelledOwners;   // few: the runs under way that were cancelled

} // namespace

namespace WorkOwner {

const void *current()
{
    return threadOwner;
}

const void *exchange(const void *owner)
{
    const void *previous = threadOwner;
    threadOwner = owner;
    return previous;
}

void cancel(const void *owner)
{
    if (!owner)
        return;
    const std::lock_guard lock(cancelledMutex);
    if (std::find(cancelledOwners.begin(), cancelledOwners.end(), owner) == cancelledOwners.end())
        cancelledOwners.push_back(owner);
}

// Without this, a later owner at the same address would count as cancelled from its start.
void forget(const void *owner)
{
    const std::lock_guard lock(cancelledMutex);
    std::erase(cancelledOwners, owner);
}

bool cancelled()
{
    if (!threadOwner)
        return false;
    const std::lock_guard lock(cancelledMutex);
    return std::find(cancelledOwners.begin(), cancelledOwners.end(), threadOwner) != cancelledOwners.end();
}

Scope::Scope(const void *owner) : m_previous(exchange(owner))
{
}

Scope::~Scope()
{
    threadOwner = m_previous;
}

} // namespace WorkOwner
