#include "platform/mail/MailClient.h"

#include "platform/runtime/BusyScope.h"
#include "platform/runtime/Clock.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A stand-in mail command: a script that records its arguments and exits with the given code.
QString standIn(const QString &folder, int exitCode)
{
    const QString path = QDir(folder).filePath(QStringLiteral("mail-%1").arg(exitCode));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1.args\"\nexit %2\n")
                     .arg(path).arg(exitCode).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST(MailClientTest, ComposesWithSubjectAndAttachmentAndReportsFailures)
{
    TestEnvironment env;
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", env.path().toUtf8());
    const QString attachment = QDir(MailClient::attachmentFolder()).filePath(QStringLiteral("AAA Ltd.jpg"));
    QFile file(attachment);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const QString ok = standIn(env.path(), 0);
    EXPECT_TRUE(MailClient::compose(ok, QStringLiteral("AAA; rm -rf"), attachment));
    QFile args(ok + QStringLiteral(".args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("--subject"), QStringLiteral("AAA; rm -rf"), QStringLiteral("--attach"), attachment}));

    // Each failure says what became of the command, for the user to be told.
    const QString notRunnable = QDir(env.path()).filePath(QStringLiteral("not-runnable"));
    QFile plain(notRunnable);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct
    {
        const char *what;
        QString command;
        MailClient::Failure::Kind kind;
        int exitCode;
    } failures[] = {
        {"ends with a code", standIn(env.path(), 3), MailClient::Failure::Kind::EndedWithCode, 3},
        {"missing file", QDir(env.path()).filePath(QStringLiteral("missing")), MailClient::Failure::Kind::NotFound, 0},
        {"name not on the PATH", QStringLiteral("no-such-mail-command-here"), MailClient::Failure::Kind::NotFound, 0},
        {"file that cannot run", notRunnable, MailClient::Failure::Kind::NotStarted, 0},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.what);
        MailClient::Failure failure;
        EXPECT_FALSE(MailClient::compose(c.command, QStringLiteral("x"), attachment, &failure));
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.exitCode, c.exitCode);
        EXPECT_FALSE(failure.systemText.isEmpty());
    }
    qputenv("TMPDIR", savedTemp);
}

// A message may stay open in the mail program for a while, also past the program's end: only
// attachments written more than a day ago are removed, hidden ones too.
TEST(MailClientTest, OnlyAttachmentsOfMoreThanADayAgoAreRemoved)
{
    TestEnvironment env;
    const FixedClock clock(QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
    const struct
    {
        const char *name;
        int minutesAgo;
        bool kept;
    } cases[] = {{"now.jpg", 0, true},
                 {"yesterday-later.bmp", 23 * 60 + 59, true},
                 {"yesterday-earlier.wmf", 24 * 60 + 1, false},
                 {".hidden.jpg", 3 * 24 * 60, false}};
    const QDir folder(MailClient::attachmentFolder());
    for (const auto &item : cases) {
        QFile file(folder.filePath(QString::fromLatin1(item.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(Clock::now().addSecs(-60 * item.minutesAgo), QFileDevice::FileModificationTime));
    }
    MailClient::removeOldAttachments();
    for (const auto &item : cases)
        EXPECT_EQ(folder.exists(QString::fromLatin1(item.name)), item.kept) << item.name;
}

// The mail program's compose window stays up while the user writes: meanwhile the program
// keeps answering its messages, and no other work starts.
TEST(MailClientTest, MessagesRunWhileTheMailProgramIsOpen)
{
    TestEnvironment env;
    const QString go = QDir(env.path()).filePath(QStringLiteral("sent"));
    const QString path = QDir(env.path()).filePath(QStringLiteral("mail-waits"));
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Ends once the program has answered a message, or fails after about ten seconds.
    script.write(QStringLiteral("#!/bin/sh\nfor i in $(seq 200); do [ -f \"%1\" ] && exit 0; sleep 0.05; done\nexit 1\n")
                     .arg(go).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    bool busyMeanwhile = false;
    QTimer::singleShot(0, [&] {
        busyMeanwhile = BusyScope::isBusy();
        QFile sent(go);
        EXPECT_TRUE(sent.open(QIODevice::WriteOnly));
    });
    MailClient::Failure failure;
    EXPECT_TRUE(MailClient::compose(path, QStringLiteral("x"), QStringLiteral("none"), &failure))
        << failure.systemText.toStdString();
    EXPECT_TRUE(busyMeanwhile) << "no other work starts while the program waits";
    EXPECT_FALSE(BusyScope::isBusy());
}

} // namespace
