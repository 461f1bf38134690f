#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

// What a test leaves waiting for its program's events (a timer that answers a box the test
// expects) ends with the test: a test that failed before its box came up leaves nothing behind
// that would answer the next test's box, or reach into the variables of the test that ended.
namespace TestScope {

inline QPointer<QObject> &ownerSlot()
{
    static QPointer<QObject> owner;
    return owner;
}

// The parent of such waiting objects: its children are deleted at the end of every test.
inline QObject *Owner()
{
    QPointer<QObject> &owner = ownerSlot();
    if (!owner)
        owner = new QObject(QCoreApplication::instance());
    return owner;
}

// Deletes what the test left waiting; the test programs' mains install it.
class EndsWithTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (QObject *owner = ownerSlot())
            qDeleteAll(owner->children());
    }
};

} // namespace TestScope
