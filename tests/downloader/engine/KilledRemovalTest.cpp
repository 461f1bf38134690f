#include "downloader/engine/SecurityRemoval.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/FileWrites.h"

#include "tests/support/FileBytes.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <cstdio>
#include <ostream>

#include <gtest/gtest.h>

#include <unistd.h>

namespace killedremoval {
namespace {

const QStringList Symbols{QStringLiteral("ALPH"), QStringLiteral("BRVO"), QStringLiteral("CHRL")};
constexpr int Days = 5;

CTextFormat dayFormat()
{
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = QStringLiteral("<DATE>.txt");
    format.m_bSymbol = 1;
    format.m_strSymbol = QStringLiteral("7");
    return format;
}

QString dayFile(const QString &folder, int day)
{
    return folder + u'/' + QString::number(20240506 + day) + u".TXT"_qs;
}

QByteArray dayLines(int day, const QStringList &symbols)
{
    QByteArray bytes;
    for (const QString &symbol : symbols)
        bytes += QByteArray::number(20240506 + day) + " 10.00 11.00 9.00 10.50 1000 " + symbol.toLatin1() + "\r\n";
    return bytes;
}

// BRVO's removal from its list's files of every day, text files alone.
bool removeBrvo(const QString &folder)
{
    SecurityRemoval::Place place;
    place.listFile = folder + u"/usa.tkh"_qs;
    place.textFolder = folder + u"/text"_qs;
    for (const QString &symbol : Symbols)
        place.listed.append({symbol + u" Inc"_qs, symbol, symbol});
    SecurityRemoval::Listing listing;
    SecurityRemoval::Outcome outcome;
    return SecurityRemoval::RemoveData(place, {u"BRVO Inc"_qs, u"BRVO"_qs, u"BRVO"_qs}, dayFormat(), false,
                                       [] { return true; }, listing, {}, outcome)
        && outcome.filesKept.isEmpty();
}

struct KilledRemoval
{
    const char *name;
    bool putInPlace;   // killed as the new files take their places, else while they are written
    int file;          // at the file of this day
};

const KilledRemoval killedRemovals[] = {
    {"while_the_first_new_file_is_written", false, 0},
    {"while_the_last_new_file_is_written", false, Days - 1},
    {"before_the_first_file_is_put_in_place", true, 0},
    {"half_way_through_putting_them_in_place", true, 2},
    {"before_the_last_file_is_put_in_place", true, Days - 1},
};

void PrintTo(const KilledRemoval &removal, std::ostream *out)
{
    *out << removal.name;
}

const char FolderVariable[] = "TICKHAUL_TEST_KILLED_REMOVAL_FOLDER";

// A removal killed at any moment (the removal is this program again, held there until the kill)
// leaves every file whole: each as it was or as the removal was making it, and nothing else
// beside them that a reader would take for a file of quotes. The removal made again then takes
// exactly the security's lines and leaves nothing of the killed one behind.
class KilledRemovalTest : public ::testing::TestWithParam<KilledRemoval>
{
protected:
    TestEnvironment env;
};

TEST_P(KilledRemovalTest, EveryFileStaysWholeAndTheNextRemovalEndsIt)
{
    const KilledRemoval &removal = GetParam();
    if (const QString folder = qEnvironmentVariable(FolderVariable); !folder.isEmpty()) {
        // The killed removal: held at its moment until the kill.
        const QString held = dayFile(folder + u"/text"_qs, removal.file);
        const auto hold = [] {
            std::fputs("stopped\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        };
        if (removal.putInPlace) {
            MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &path) {
                if (step == MetaStockFile::Step::CopyWritten && path == held)
                    hold();
            });
        } else {
            CQuoteTextFile::SetReadHook([&](const QString &path) {
                if (path == held)
                    hold();
            });
        }
        const bool removed = removeBrvo(folder);
        std::fputs(removed ? "the removal ended\n" : "the removal failed\n", stdout);
        return;
    }

    const QString folder = env.path() + u"/killed"_qs;
    const QString text = folder + u"/text"_qs;
    QDir().mkpath(text + u"/tk_ld"_qs);
    QMap<QString, QByteArray> after;
    for (int day = 0; day < Days; ++day) {
        writeBytes(dayFile(text, day), dayLines(day, Symbols));
        after[dayFile(text, day)] = dayLines(day, {u"ALPH"_qs, u"CHRL"_qs});
    }
    const QMap<QString, QByteArray> before = folderBytes(text);
    for (auto file = before.constKeyValueBegin(); file != before.constKeyValueEnd(); ++file) {
        if (!after.contains((*file).first))
            after.insert((*file).first, (*file).second);
    }

    // Killed, it cannot remove its temporary folders: they are made in one of the test's.
    SecondTestProcess run(FolderVariable, folder, SecondTestProcess::Temporary::Own);
    ASSERT_TRUE(run.waitToSay("stopped\n")) << "the removal ended before its moment: " << run.said().toStdString();
    run.kill();

    // Each file of quotes as it was or without BRVO's lines; a killed writer's new files aside.
    const QMap<QString, QByteArray> afterKill = folderBytes(text);
    for (auto file = afterKill.constKeyValueBegin(); file != afterKill.constKeyValueEnd(); ++file) {
        const QString &path = (*file).first;
        if (FileWrites::IsReplacementName(QFileInfo(path).fileName()))
            continue;
        EXPECT_TRUE(before.value(path) == (*file).second || after.value(path) == (*file).second)
            << path.toStdString() << ":\n" << (*file).second.toStdString();
    }
    for (const QString &path : before.keys())
        EXPECT_TRUE(afterKill.contains(path)) << path.toStdString();

    EXPECT_TRUE(removeBrvo(folder));
    EXPECT_EQ(folderBytes(text), after);
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledRemovalTest, ::testing::ValuesIn(killedRemovals), NamedCases());

} // namespace
} // namespace killedremoval
