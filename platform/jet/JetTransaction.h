#pragma once

#include "platform/runtime/RtError.h"

class JetDatabase;

// Changes that belong together: rolled back when the guard goes without commit().
class JetTransaction
{
public:
    explicit JetTransaction(JetDatabase &db);
    ~JetTransaction();
    JetTransaction(const JetTransaction &) = delete;
    JetTransaction &operator=(const JetTransaction &) = delete;

    const RtStatus &beginStatus() const { return m_begin; }   // set when the transaction did not start
    bool isActive() const { return m_active; }
    RtStatus commit(bool flush = false);
    void rollback();

private:
    JetDatabase &m_db;
    RtStatus m_begin;
    bool m_active = false;
};
