/*
 * Begins a transaction on construction and rolls it back on destruction unless commit or rollback
 * ran first; after a failed begin, commit returns that begin's status.
 */
#include "platform/jet/JetTransaction.h"

#include "platform/jet/JetDatabase.h"

JetTransaction::JetTransaction(JetDatabase &db) : m_db(db)
{
    m_begin = m_db.beginTrans();
    m_active = !m_begin;
}

JetTransaction::~JetTransaction()
{
    rollback();
}

RtStatus JetTransaction::commit(bool flush)
{
    if (!m_active)
        return m_begin;
    m_active = false;
    return m_db.commitTrans(flush);
}

void JetTransaction::rollback()
{
    if (m_active) {
        m_active = false;
        m_db.rollback();
    }
}
