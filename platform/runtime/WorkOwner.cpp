#include "platform/runtime/WorkOwner.h"

namespace {

thread_local const void *threadOwner = nullptr;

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

Scope::Scope(const void *owner) : m_previous(exchange(owner))
{
}

Scope::~Scope()
{
    threadOwner = m_previous;
}

} // namespace WorkOwner
