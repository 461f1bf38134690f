#include "downloader/app/CSymbolList.h"
#include "downloader/app/ui/CDlgAddSecurity.h"
#include "downloader/app/ui/CDlgSymbolListEditor.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ChangePlan.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "platform/runtime/FileWrites.h"

#include "tests/downloader/app/ui/SharedTextFiles.h"
#include "tests/downloader/app/ui/UnattendedTickhaul.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include <unistd.h>

// Its own names: the folder's tests are built together.
namespace {
namespace killedsave {

using SharedTextFiles::Days;
using SharedTextFiles::LineOf;
using SharedTextFiles::Security;

// What the Save (or the errors window's inspection) carries: symbols swapped, a ring of three, one
// renamed, one removed, one renamed by the inspection.
enum class Change { Swap, Ring, Rename, Removal, Inspection };

struct KilledSave
{
    const char *name;
    Change change;
    const char *nameTemplate;   // own files, one a day, one for all, one per list
};

const KilledSave killedSaves[] = {
    {"swap_own_files", Change::Swap, "<SYMBOL>.txt"},
    {"swap_day_files", Change::Swap, "<DATE>.txt"},
    {"swap_one_file", Change::Swap, "ALL.txt"},
    {"swap_list_file", Change::Swap, "<DLLIST>.txt"},
    {"ring_own_files", Change::Ring, "<SYMBOL>.txt"},
    {"ring_day_files", Change::Ring, "<DATE>.txt"},
    {"ring_one_file", Change::Ring, "ALL.txt"},
    {"ring_list_file", Change::Ring, "<DLLIST>.txt"},
    {"rename_own_files", Change::Rename, "<SYMBOL>.txt"},
    {"rename_day_files", Change::Rename, "<DATE>.txt"},
    {"rename_one_file", Change::Rename, "ALL.txt"},
    {"rename_list_file", Change::Rename, "<DLLIST>.txt"},
    {"removal_own_files", Change::Removal, "<SYMBOL>.txt"},
    {"removal_day_files", Change::Removal, "<DATE>.txt"},
    {"removal_one_file", Change::Removal, "ALL.txt"},
    {"removal_list_file", Change::Removal, "<DLLIST>.txt"},
    {"inspection_own_files", Change::Inspection, "<SYMBOL>.txt"},
    {"inspection_day_files", Change::Inspection, "<DATE>.txt"},
    {"inspection_one_file", Change::Inspection, "ALL.txt"},
    {"inspection_list_file", Change::Inspection, "<DLLIST>.txt"},
};

void PrintTo(const KilledSave &save, std::ostream *out)
{
    *out << save.name;
}

const char FolderVariable[] = "TICKHAUL_TEST_KILLED_SAVE";

CTextFormat formatOf(const QString &nameTemplate)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = nameTemplate;
    format.m_iDelimeter = 2;
    format.m_strChars = u","_qs;
    format.DeriveSeparator();
    format.m_bName = 1;
    format.m_strName = u"7"_qs;
    format.m_bSymbol = 1;
    format.m_strSymbol = u"8"_qs;
    return format;
}

// What a user and CorvaneApp see of a case's folder: the list's securities, each text file of the
// folder with its lines, each MetaStock security with its closes, and any file a change left
// beside them (its new contents, its kept copies, a name a ring stepped aside to).
struct State
{
    QStringList list;
    QMap<QString, QStringList> text;
    QStringList metaStock;
    QStringList stray;
    bool operator==(const State &) const = default;
};

std::ostream &operator<<(std::ostream &out, const State &state)
{
    out << "list: " << state.list.join(u"; "_qs).toStdString() << "\nMetaStock: " << state.metaStock.join(u"; "_qs).toStdString()
        << "\nstray: " << state.stray.join(u"; "_qs).toStdString() << '\n';
    for (auto file = state.text.constKeyValueBegin(); file != state.text.constKeyValueEnd(); ++file)
        out << (*file).first.toStdString() << ": " << (*file).second.join(u" | "_qs).toStdString() << '\n';
    return out;
}

class KilledSaveTest : public SharedTextFiles::ListFixture, public ::testing::WithParamInterface<KilledSave>
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_us"_qs, server.base());
        TickhaulProfile::WriteProfileInt(u"DownloadList"_qs, u"MsgDisplayed"_qs, 1);
    }

    // The case's folder as prepare leaves it, for a process that did not prepare it.
    void useFolder(const QString &folder)
    {
        root = folder;
        text = folder + u"/Text Files"_qs;
        listPath = folder + u"/banks.tkh"_qs;
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, folder + u"/aps.cfg"_qs);
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 1);
    }

    QString metaStock() const { return root + u"/MetaStock"_qs; }

    // The list, its days stored in its text files, and each security with its own days in the
    // MetaStock folder.
    void prepareCase(const QString &folder, const CTextFormat &format)
    {
        prepare(folder, format, listed);
        useFolder(folder);
        ASSERT_EQ(store(format, listed, 1).size(), 0);
        QDir().mkpath(metaStock());
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(metaStock(), false), 0);
        const QList<int> dates = Days();
        for (int s = 0; s < listed.size(); ++s) {
            ASSERT_EQ(writer.CreateSecurity(listed.at(s).symbol, listed.at(s).name, 1), 0);
            for (int d = 0; d < dates.size(); ++d) {
                const float close = SharedTextFiles::CloseOf(s, d, 1);
                ASSERT_EQ(writer.AppendRecord(dates.at(d), 0, close, close, close, close, 1000, 0), 0);
            }
        }
        writer.CloseDirectory();
    }

    QList<Security> securities() const
    {
        TickhaulApp::CSymbolList list;
        EXPECT_TRUE(list.Read(listPath, true, false));
        QList<Security> read;
        for (qsizetype i = 0; i < list.m_arrSymbols.size(); ++i)
            read.append({list.m_arrNames.value(i), list.m_arrSymbols.value(i), list.m_arrDownloadSymbols.value(i)});
        return read;
    }

    State state() const
    {
        State now;
        for (const Security &security : securities())
            now.list << security.name + u" / "_qs + security.symbol + u" / "_qs + security.downloadSymbol;
        now.text = SharedTextFiles::SortedLines(text);
        CMetaStockReader reader;
        if (reader.OpenDirectory(metaStock()) >= 0) {
            const int total = reader.GetSecurityTotal();
            for (int i = 0; i < total && reader.ReadNextSecurity() >= 0; ++i) {
                QString closes;
                CMetaStockReader records;
                if (records.OpenDirectory(metaStock()) >= 0 && records.FindSecurity(reader.GetSecuritySymbol()) >= 0
                    && records.ReadAllRecords(1.0f) >= 0) {
                    const MetaStockColumns &stored = records.GetArrays();
                    for (qsizetype k = 0; k < stored.size(); ++k)
                        closes += u' ' + QString::number(double(stored.close.at(k)));
                }
                now.metaStock << reader.GetSecurityName() + u" / "_qs + reader.GetSecuritySymbol() + u":"_qs + closes;
            }
        }
        now.metaStock.sort();
        for (QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
            const QString name = it.nextFileInfo().fileName();
            if (FileWrites::IsReplacementName(name) || name.contains(u"renaming"_qs))
                now.stray << QDir(root).relativeFilePath(it.filePath());
        }
        return now;
    }

    // The text folder as a download stores the list's securities, each day once under its
    // security's symbol, with its own prices.
    QMap<QString, QStringList> expected(const CTextFormat &format, int download) const
    {
        QMap<QString, QStringList> files;
        const QList<int> dates = Days();
        // A download gives each security of the list the prices of its place in the list.
        const QList<Security> listedNow = securities();
        for (int s = 0; s < listedNow.size(); ++s) {
            const Security &security = listedNow.at(s);
            for (int d = 0; d < dates.size(); ++d) {
                const QString &nameTemplate = format.m_strFileName;
                const QString name = nameTemplate == u"<DATE>.txt" ? QString::number(dates.at(d)) + u".TXT"_qs
                                   : nameTemplate == u"<DLLIST>.txt" ? u"banks.TXT"_qs
                                   : nameTemplate == u"<SYMBOL>.txt" ? security.symbol + u".TXT"_qs
                                                                      : u"ALL.TXT"_qs;
                files[name] << LineOf(format, security, s, dates.at(d), d, download);
            }
        }
        for (QStringList &lines : files)
            lines.sort();
        return files;
    }

    static void modifyRow(CDlgSymbolListEditor &editor, int row, const QString &newSymbol)
    {
        const QTreeWidgetItem *item = editor.table()->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(editor.table()->viewport(), Qt::LeftButton, {}, editor.table()->visualItemRect(item).center());
        whenModalOf<CDlgAddSecurity>([&newSymbol](CDlgAddSecurity *modify) {
            userRetype(modify->symbolEdit(), newSymbol);
            EXPECT_TRUE(userClick(modify, u"&Apply changes"_qs));
        });
        EXPECT_TRUE(userClick(&editor, u"&Modify"_qs));
    }

    // The case's change, made as a user makes it.
    void makeChange(Change change)
    {
        if (change == Change::Inspection) {
            chooseInErrorsWindow(u"BRVO"_qs, u"&Inspect invalid symbols"_qs);
            return;
        }
        CDlgSymbolListEditor editor;
        editor.m_strPathToOpen = listPath;
        editor.show();
        switch (change) {
        case Change::Swap:
            modifyRow(editor, 0, u"BRVO"_qs);
            modifyRow(editor, 1, u"ALPH"_qs);
            break;
        case Change::Ring:
            modifyRow(editor, 0, u"BRVO"_qs);
            modifyRow(editor, 1, u"CHRL"_qs);
            modifyRow(editor, 2, u"ALPH"_qs);
            break;
        case Change::Rename:
            modifyRow(editor, 1, u"BRVN"_qs);
            break;
        case Change::Removal: {
            const QTreeWidgetItem *item = editor.table()->topLevelItem(1);
            QTest::mouseClick(editor.table()->viewport(), Qt::LeftButton, {}, editor.table()->visualItemRect(item).center());
            EXPECT_TRUE(userClick(&editor, u"&Remove"_qs));
            break;
        }
        case Change::Inspection:
            break;
        }
        EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
    }

    const QList<Security> listed{{u"Alpha Inc"_qs, u"ALPH"_qs, u"ALPH"_qs},
                                 {u"Bravo Corp"_qs, u"BRVO"_qs, u"BRVO"_qs},
                                 {u"Charlie Ltd"_qs, u"CHRL"_qs, u"CHRL"_qs}};
    // The quote server says BRVO has changed to BRVN.
    LoopbackServer server{[](const QString &path) -> QByteArray {
        if (path.contains(u"s=BRVO&"_qs))
            return "\"Ticker symbol has changed to: <a href=/q?s=BRVN>BRVN</a>\"\n";
        return "\"N/A\"\n";
    }};
};

// A Save (or an inspection) killed at each of its steps in turn, as a user's kill stops it: the
// next start finds its plan and leaves the folders and the list either as they were before it or
// as it leaves them, each security's prices under its own symbol, nothing of the change's own
// files beside them, and says which; the next download then stores each day once, rightly named.
TEST_P(KilledSaveTest, TheNextStartFinishesOrPutsBackTheWholeChange)
{
    const KilledSave &save = GetParam();
    const CTextFormat format = formatOf(QString::fromLatin1(save.nameTemplate));
    if (const QStringList asked = qEnvironmentVariable(FolderVariable).split(u'\n'); asked.size() == 3) {
        // The killed Save: held at its step until the kill.
        qputenv("TICKHAUL_PROGRAM_DIR", asked.at(1).toLocal8Bit());
        useFolder(asked.at(0));
        const int stopAt = asked.at(2).toInt();
        int steps = 0;
        ChangePlan::SetStepHook([&] {
            if (++steps != stopAt)
                return;
            std::fputs("stopped\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
        makeChange(save.change);
        std::fputs("ended\n", stdout);
        return;
    }

    const QString plans = ChangePlan::Folder();
    State before, after;
    QList<std::pair<State, QString>> killed;
    for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE("stopped at step " + std::to_string(stopAt));
        const QString folder = env.path() + u"/case %1"_qs.arg(stopAt);
        prepareCase(folder, format);
        if (stopAt == 1)
            before = state();
        SecondTestProcess run(FolderVariable, folder + u'\n' + TextHelpers::GetProgramDirectory() + u'\n' + QString::number(stopAt),
                              SecondTestProcess::Temporary::Own);
        ASSERT_TRUE(run.waitToSay("stopped\n") || run.output().contains("ended\n")) << run.said().toStdString();
        if (!run.output().contains("stopped\n")) {
            ASSERT_TRUE(run.end()) << run.said().toStdString();
            EXPECT_EQ(ChangePlan::SettleLeft(plans), QStringList());
            after = state();
            break;
        }
        run.kill();
        const QStringList said = ChangePlan::SettleLeft(plans);
        EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        killed.append({state(), said.join(u'\n')});
        EXPECT_TRUE(QDir(plans).isEmpty());
        // The next download stores each day once, under the symbol the list gives its security.
        EXPECT_EQ(store(format, securities(), 2).size(), 0);
        EXPECT_EQ(SharedTextFiles::SortedLines(text), expected(format, 2));
        ASSERT_LT(stopAt, 200) << "the change never ended";
    }
    ASSERT_NE(before, after);
    EXPECT_TRUE(before.stray.isEmpty() && after.stray.isEmpty()) << after;
    for (qsizetype k = 0; k < killed.size(); ++k) {
        SCOPED_TRACE("stopped at step " + std::to_string(k + 1));
        const auto &[found, said] = killed.at(k);
        if (found == after)
            EXPECT_TRUE(said.contains(u"It has been finished"_qs)) << said.toStdString();
        else if (found == before)
            EXPECT_TRUE(said.contains(u"It has been undone"_qs)) << said.toStdString();
        else
            ADD_FAILURE() << "neither before nor after:\n" << found << "before:\n" << before << "after:\n" << after;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, KilledSaveTest, ::testing::ValuesIn(killedSaves), NamedCases());

} // namespace killedsave
} // namespace

namespace {
namespace heldsave {

const char HoldVariable[] = "TICKHAUL_TEST_HELD_SAVE";

// Whether the process pid has the file open.
bool hasOpen(qint64 pid, const QString &path)
{
    const QDir fds(u"/proc/%1/fd"_qs.arg(pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == path)
            return true;
    }
    return false;
}

using KilledSaveFixture = killedsave::KilledSaveTest;
using SharedTextFiles::Security;

class HeldSaveTest : public KilledSaveFixture
{
};

// A Tickhaul started (here a scheduled run) while a Save of another is held between two of its
// steps waits for that Save to end, and leaves the folders as the Save leaves them: it never
// finishes or puts back a change that still runs.
TEST_F(HeldSaveTest, ASecondTickhaulWaitsForASaveThatRuns)
{
    const CTextFormat format = killedsave::formatOf(u"<SYMBOL>.txt"_qs);
    if (const QStringList asked = qEnvironmentVariable(HoldVariable).split(u'\n'); asked.size() == 2) {
        qputenv("TICKHAUL_PROGRAM_DIR", asked.at(1).toLocal8Bit());
        useFolder(asked.at(0));
        int steps = 0;
        ChangePlan::SetStepHook([&] {
            if (++steps != 3)
                return;
            std::fputs("held\n", stdout);
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                line[0] = 0;   // let go: the Save goes on
        });
        makeChange(killedsave::Change::Swap);
        std::fputs("ended\n", stdout);
        return;
    }

    const QString folder = env.path() + u"/held"_qs;
    prepareCase(folder, format);
    const QString plans = ChangePlan::Folder();
    SecondTestProcess save(HoldVariable, folder + u'\n' + TextHelpers::GetProgramDirectory());
    ASSERT_TRUE(save.waitToSay("held\n")) << save.said().toStdString();
    const QStringList planned = QDir(plans).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(planned.size(), 1);
    const QString planFile = QFileInfo(plans + u'/' + planned.first() + u"/plan"_qs).canonicalFilePath();

    // The scheduled run of a task that is not there: it starts, settles what it finds, and ends.
    const auto scheduled = UnattendedTickhaul::Start({u"-TKH_Nightly"_qs});
    ASSERT_NE(scheduled, nullptr);
    // It waits at the Save's plan.
    while (scheduled->state() != QProcess::NotRunning && !hasOpen(scheduled->processId(), planFile))
        scheduled->waitForFinished(100);
    EXPECT_EQ(scheduled->state(), QProcess::Running) << "it did not wait for the Save";

    ASSERT_TRUE(save.end());
    EXPECT_TRUE(save.output().contains("ended\n")) << save.said().toStdString();
    ASSERT_TRUE(scheduled->waitForFinished(120000));
    const QString said = QString::fromLocal8Bit(scheduled->readAllStandardError());
    EXPECT_FALSE(said.contains(u"was stopped before it ended"_qs)) << said.toStdString();
    EXPECT_TRUE(QDir(plans).isEmpty());

    // The folders as the Save left them: Alpha's prices under BRVO, Bravo's under ALPH.
    const killedsave::State now = state();
    QStringList symbols;
    for (const Security &security : securities())
        symbols << security.name + u" / "_qs + security.symbol;
    EXPECT_EQ(symbols, (QStringList{u"Alpha Inc / BRVO"_qs, u"Bravo Corp / ALPH"_qs, u"Charlie Ltd / CHRL"_qs}));
    EXPECT_TRUE(now.stray.isEmpty()) << now;
    EXPECT_EQ(store(format, securities(), 2).size(), 0);
    EXPECT_EQ(SharedTextFiles::SortedLines(text), expected(format, 2));
}

} // namespace heldsave
} // namespace

namespace {
namespace removedname {

using SharedTextFiles::Days;
using SharedTextFiles::Security;

class RemovalAndRenameTest : public killedsave::KilledSaveTest
{
};

// A security removed (with its data) and another renamed onto its symbol before one Save: the
// removal is carried first, so the Save succeeds once, the renamed security takes only its own
// data under the symbol, and the next download stores each day once under it.
TEST_F(RemovalAndRenameTest, ARemovalIsCarriedBeforeARenameOntoItsSymbol)
{
    int index = 0;
    for (const char *nameTemplate : {"<SYMBOL>.txt", "<DATE>.txt", "ALL.txt", "<DLLIST>.txt"}) {
        SCOPED_TRACE(nameTemplate);
        const CTextFormat format = killedsave::formatOf(QString::fromLatin1(nameTemplate));
        prepareCase(env.path() + u"/case %1"_qs.arg(++index), format);
        messages.clear();
        {
            CDlgSymbolListEditor editor;
            editor.m_strPathToOpen = listPath;
            editor.show();
            const QTreeWidgetItem *charlie = editor.table()->topLevelItem(2);
            QTest::mouseClick(editor.table()->viewport(), Qt::LeftButton, {}, editor.table()->visualItemRect(charlie).center());
            EXPECT_TRUE(userClick(&editor, u"&Remove"_qs));
            modifyRow(editor, 0, u"CHRL"_qs);
            EXPECT_TRUE(userClick(&editor, u"Sa&ve symbol list"_qs));
            EXPECT_EQ(messages.last(), listPath + u" successfully saved!"_qs) << messages.join(u'\n').toStdString();
        }
        QStringList symbols;
        for (const Security &security : securities())
            symbols << security.name + u" / "_qs + security.symbol;
        EXPECT_EQ(symbols, (QStringList{u"Alpha Inc / CHRL"_qs, u"Bravo Corp / BRVO"_qs}));
        const killedsave::State now = state();
        const QList<int> dates = Days();
        QString alphaCloses, bravoCloses;
        for (int d = 0; d < dates.size(); ++d) {
            alphaCloses += u' ' + QString::number(double(SharedTextFiles::CloseOf(0, d, 1)));
            bravoCloses += u' ' + QString::number(double(SharedTextFiles::CloseOf(1, d, 1)));
        }
        EXPECT_EQ(now.metaStock, (QStringList{u"Alpha Inc / CHRL:"_qs + alphaCloses, u"Bravo Corp / BRVO:"_qs + bravoCloses}));
        EXPECT_EQ(now.text, expected(format, 1));
        EXPECT_TRUE(now.stray.isEmpty()) << now;
        EXPECT_EQ(store(format, securities(), 2).size(), 0);
        EXPECT_EQ(SharedTextFiles::SortedLines(text), expected(format, 2));
    }
}

} // namespace removedname
} // namespace
