/*
 * Runs a message server on a second thread and sends to it from the test's own thread, checking
 * both the answer and whether a receiver was found. The receiver has to be up and listening before
 * a send, and the tests check that first. Other tests cover the choice of the socket's folder from
 * the environment and the claim on a name in use. The frame tests need no server: they encode
 * messages into byte buffers and take them out again, whole, cut short or back to back.
 */
#include "platform/winmsg/WinMsgClient.h"
#include "platform/winmsg/WinMsgFrame.h"
#include "platform/winmsg/WinMsgNames.h"
#include "platform/winmsg/WinMsgServer.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

QString uniqueName()
{
    // Id128 gives 32 hex digits without braces or hyphens, so a name is 12 + 32 = 44 characters
    // and holds no slash that would make it a path.
    return u"winmsg-test-"_qs + QUuid::createUuid().toString(QUuid::Id128);
}

// A receiving program on a thread of its own, so the sender here can wait for its answer.
class ReceiverThread
{
public:
    explicit ReceiverThread(const QString &name)
    {
        thread.start();
        // The sum for 0x2340 proves that both values arrived: 40 and 2 give 42. Any other message
        // gets -1. The counters are atomic because the test reads them from its own thread.
        server = std::make_unique<WinMsgServer>([this](uint32_t message, int64_t w, int64_t l) -> int64_t {
            ++received;
            lastMessage = message;
            return message == 0x2340 ? w + l : -1;
        });
        server->moveToThread(&thread);
        // Listening starts on the server's own thread. The blocking call keeps the constructor
        // here until that is done, so the captured references stay valid and the plain bool can be
        // read afterwards.
        QMetaObject::invokeMethod(server.get(), [&] { listening = server->listen(name); },
                                  Qt::BlockingQueuedConnection);
    }
    ~ReceiverThread()
    {
        // The server is destroyed on the thread it lives on, while that thread's event loop still
        // runs. After quit() the queued call would never be run and this would wait forever.
        QMetaObject::invokeMethod(server.get(), [&] { server.reset(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    QThread thread;
    std::unique_ptr<WinMsgServer> server;
    bool listening = false;
    std::atomic<int> received{0};
    std::atomic<uint32_t> lastMessage{0};
};

// Sets an environment variable for a scope, or unsets it for an empty value.
class ScopedEnv
{
public:
    // The old state is read by the initializers, before the body changes the variable. Whether it
    // was set is kept apart from its value, so a variable that was set but empty comes back as
    // set.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        set(value, !value.isEmpty());
    }
    ~ScopedEnv() { set(m_old, m_had); }

private:
    void set(const QByteArray &value, bool present)
    {
        if (present)
            qputenv(m_name, value);
        else
            qunsetenv(m_name);
    }

    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(WinMsgTest, AReceiverIsHeardWhateverTheTemporaryFolder)
{
    // A temporary folder whose path alone leaves no room for a socket name, with a dot in a
    // folder's name; the user's runtime folder short, long, or not set.
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QString longTmp = base.path() + u"/a.b"_qs;
    // Ends at 100 characters or more. With a slash and a 44-character name that makes at least
    // 145, beyond the 108 bytes a Unix socket address holds on Linux.
    while (longTmp.size() < 100)
        longTmp += u"/deep-folder"_qs;
    // The folder really exists, so its length is what rules it out, not its absence.
    ASSERT_TRUE(QDir().mkpath(longTmp));
    // A runtime folder as short as the system's own, wherever the temporary folder is.
    QTemporaryDir run(u"/tmp/wm-XXXXXX"_qs);
    ASSERT_TRUE(run.isValid());
    const QString shortRun = run.path();

    struct Case { const char *name; QString runtime; QString expectedFolder; };
    const Case cases[] = {
        {"runtime folder", shortRun, shortRun},
        {"runtime folder too long", longTmp, QStringLiteral("/tmp")},
        {"no runtime folder", QString(), QStringLiteral("/tmp")},
    };
    // Set only after both temporary folders are made, so it does not affect where they go, and put
    // back before they are removed.
    const ScopedEnv tmp("TMPDIR", QFile::encodeName(longTmp));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The null string of the last case encodes to an empty value, which unsets the variable.
        // The receiver is declared later, so it is gone before the variable is restored.
        const ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        const QString name = uniqueName();
        EXPECT_EQ(QFileInfo(WinMsgNames::socketPath(name)).path(), c.expectedFolder);
        ReceiverThread receiver(name);
        ASSERT_TRUE(receiver.listening);
        bool found = false;
        EXPECT_EQ(WinMsgClient::sendMessage(name, 0x2340, 40, 2, found), 42);
        EXPECT_TRUE(found);
    }
    // A path is a path: it is not moved.
    EXPECT_EQ(WinMsgNames::socketPath(shortRun + u"/x"_qs), shortRun + u"/x"_qs);
}

TEST(WinMsgTest, SentMessageReachesTheReceiverAndItsAnswerComesBack)
{
    const QString name = uniqueName();
    ReceiverThread receiver(name);
    ASSERT_TRUE(receiver.listening);

    bool found = false;
    EXPECT_EQ(WinMsgClient::sendMessage(name, 0x2340, 40, 2, found), 42);
    EXPECT_TRUE(found);
    // Here -1 is the receiver's real answer, so found has to tell that somebody answered.
    EXPECT_EQ(WinMsgClient::sendMessage(name, 0xC001, -5, 1LL << 40, found), -1);
    EXPECT_TRUE(found);
    EXPECT_EQ(receiver.received.load(), 2);
    EXPECT_EQ(receiver.lastMessage.load(), 0xC001u);
}

TEST(WinMsgTest, NoReceiverAnswersNotFound)
{
    // Starts as true, so the false below can come only from the call.
    bool found = true;
    EXPECT_EQ(WinMsgClient::sendMessage(uniqueName(), 0x2340, 0, 0, found, 200), 0);
    EXPECT_FALSE(found);
}

TEST(WinMsgTest, SecondReceiverCannotTakeALiveName)
{
    const QString name = uniqueName();
    ReceiverThread first(name);
    ASSERT_TRUE(first.listening);
    // This one would answer 0, so the 2 received below (1 + 1) shows that the first receiver still
    // holds the name.
    WinMsgServer second([](uint32_t, int64_t, int64_t) -> int64_t { return 0; });
    EXPECT_FALSE(second.listen(name));
    bool found = false;
    EXPECT_EQ(WinMsgClient::sendMessage(name, 0x2340, 1, 1, found), 2);
    EXPECT_TRUE(found);
}

TEST(WinMsgTest, FramesSplitAcrossReadsAreJoined)
{
    QByteArray buffer = WinMsgFrame::encode({0x2340, -7, 9});
    // Five bytes are less than the fixed 20-byte part. The piece is a copy, so the whole frame is
    // still in the buffer for the second take.
    QByteArray head = buffer.left(5);
    EXPECT_FALSE(WinMsgFrame::take(head).has_value());
    const auto message = WinMsgFrame::take(buffer);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->message, 0x2340u);
    EXPECT_EQ(message->wParam, -7);
    EXPECT_EQ(message->lParam, 9);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(WinMsgTest, TextRidesAlongAndFramesWithoutOneReadAsBefore)
{
    // A frame without a text is the 20 bytes it always was.
    const QByteArray plain = WinMsgFrame::encode({0xC001, 0, 5});
    EXPECT_EQ(plain.size(), WinMsgFrame::kMessageSize);
    const QString text = QStringLiteral("IBM,1;/quotes/Zürich/F1.DAT");
    QByteArray buffer = WinMsgFrame::encode({0xC002, 0, 7, text}) + plain;
    // Tries each incomplete length of the text frame, from nothing to one byte short. At 20 bytes
    // the fixed part is complete and would pass for a plain frame, so it must itself show that a
    // text follows.
    for (qsizetype cut = 0; cut < buffer.size() - plain.size(); ++cut) {
        QByteArray head = buffer.left(cut);
        EXPECT_FALSE(WinMsgFrame::take(head).has_value()) << cut;
    }
    // This take must stop exactly at the end of the text, or the plain frame behind it could not
    // be read next.
    const auto first = WinMsgFrame::take(buffer);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->message, 0xC002u);
    EXPECT_EQ(first->lParam, 7);
    EXPECT_EQ(first->text, text);
    const auto second = WinMsgFrame::take(buffer);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->message, 0xC001u);
    EXPECT_TRUE(second->text.isEmpty());
    EXPECT_TRUE(buffer.isEmpty());

    // A length no sender writes is not waited for.
    QByteArray hostile = WinMsgFrame::encode({0xC002, 0, 0, QStringLiteral("x")});
    // Overwrites the four bytes after the fixed part, where the text's length stands in big-endian
    // order. The buffer is then emptied rather than kept for more bytes to join.
    qToBigEndian<quint32>(0x7fffffffu, hostile.data() + WinMsgFrame::kMessageSize);
    EXPECT_FALSE(WinMsgFrame::take(hostile).has_value());
    EXPECT_TRUE(hostile.isEmpty());
}
