#pragma once

// Whose work the calling thread does: a run sets itself on its own thread and hands itself to
// the threads working for it, so that what they wait for is told in that run's window alone.
// Null: nobody's.
namespace WorkOwner {

const void *current();
// Makes the calling thread work for owner; answers the owner before.
const void *exchange(const void *owner);

// The user cancelled owner's work: its waits for what another program holds end at once, on
// every thread working for it, rather than wait out a holder the run no longer needs. Holds
// until forgotten, which the owner does when its run ends.
void cancel(const void *owner);
void forget(const void *owner);
// Whether the work of the calling thread's owner was cancelled.
bool cancelled();

// The calling thread works for owner while it lives; the owner before comes back after.
class Scope
{
public:
    explicit Scope(const void *owner);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    const void *m_previous;
};

} // namespace WorkOwner
