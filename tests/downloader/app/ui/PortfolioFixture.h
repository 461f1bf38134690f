#pragma once

#include "downloader/app/CSymbolList.h"
#include "downloader/app/ui/CDlgPortfolio.h"
#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ui/CDlgDownloading.h"
#include "downloader/engine/ui/CDlgGetQuotes.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include "tests/support/MenuChoice.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

// Chooses the window's command from its menu bar as the user does. False when the user cannot
// reach it (hidden or disabled on the way); then nothing acts.
[[nodiscard]] inline bool userChoose(CDlgPortfolio &window, int id)
{
    auto *bar = window.findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    return bar && userChooseItem(bar, window.Action(id));
}

// Get Quotes on the list of the node as the user asks for it from the window's menu, then
// Download; the download window closed with Close once the run is done.
inline void downloadThroughMenu(CDlgPortfolio &window, QTreeWidgetItem *list)
{
    window.Tree()->setCurrentItem(list);
    bool ran = false;
    whenModalOf<CDlgGetQuotes>([&ran](CDlgGetQuotes *quotes) {
        whenModalOf<CDlgDownloading>([&ran](CDlgDownloading *downloading) {
            ran = waitUntil([downloading] {
                return downloading->ControlText(DownloadControls::CancelButton) == u"Close"
                       && QApplication::activeModalWidget() == downloading;
            });
            EXPECT_TRUE(userClick(downloading, u"Close"_qs));
        });
        quotes->DownloadButton()->click();
        if (quotes->isVisible())
            quotes->reject();
    });
    ASSERT_TRUE(userChoose(window, CDlgPortfolio::IdGetQuotes));
    EXPECT_TRUE(ran) << "the download did not end";
}

// A download that appends a day to MSFT in the folder and is held between the record and its
// count, its lock kept, until Release (or the end of the scope).
class HeldMsftDownload
{
public:
    explicit HeldMsftDownload(const QString &folder) : m_pause(MetaStockFile::Step::RecordWritten, QStringLiteral("F1.DAT"))
    {
        m_download = std::thread([this, folder] {
            CMetaStockWriter writer;
            if (writer.OpenDirectory(folder) == 0 && writer.FindSecurity(QStringLiteral("MSFT")) == 0)
                m_appended = writer.AppendRecord(20240105, 0, 13, 13, 13, 13, 1000, 0);
            writer.CloseDirectory();
        });
    }
    ~HeldMsftDownload() { Release(); }
    HeldMsftDownload(const HeldMsftDownload &) = delete;
    HeldMsftDownload &operator=(const HeldMsftDownload &) = delete;

    bool Reached() { return m_pause.Reached(); }
    // Lets the download finish; its result.
    int32_t Release()
    {
        m_pause.Release();
        if (m_download.joinable())
            m_download.join();
        return m_appended;
    }

private:
    WriterPause m_pause;
    std::thread m_download;
    int32_t m_appended = -1;
};

// A portfolio of two groups: USA with the lists Dow (MSFT, IBM; MSFT with three stored days)
// and, in an inner group, Tech (AAPL); and a group whose list file is missing. Messages are
// recorded and answered No.
class PortfolioFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        answerMessages(QMessageBox::No);
        TickhaulProfile::WriteProfileString(u"DataFolders"_qs, u"m_strMSRootFolder"_qs, file(u"ms"_qs));
        TickhaulProfile::WriteProfileString(u"DataFolders"_qs, u"m_strAsciiRootFolder"_qs, file(u"text"_qs));
        TickhaulProfile::WriteProfileInt(u"Tip"_qs, u"StartUp"_qs, 1);
        writeList(u"Dow.tkh"_qs, {u"Microsoft"_qs, u"Intl Business Machines"_qs}, {u"MSFT"_qs, u"IBM"_qs});
        writeList(u"Tech.tkh"_qs, {u"Apple"_qs}, {u"AAPL"_qs});
        TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"m_strCrontabCommand"_qs, file(u"no-crontab"_qs));
        writeRecords(file(u"ms/USA"_qs), u"MSFT"_qs, u"Microsoft"_qs, {{20240102, 10.5f}, {20240103, 11.25f}, {20240104, 12.0f}});
        QFile portfolio(file(u"main.pfl"_qs));
        ASSERT_TRUE(portfolio.open(QIODevice::WriteOnly));
        portfolio.write(QByteArray("TKH Portfolio file\r\n0;USA;US groups\r\n\t1;") + file(u"Dow.tkh"_qs).toUtf8()
                        + ";Dow list\r\n\t0;Inner\r\n\t\t\t1;" + file(u"Tech.tkh"_qs).toUtf8()
                        + "\r\n0;Missing\r\n\t1;" + file(u"none.tkh"_qs).toUtf8() + ";gone\r\n");
    }
    void TearDown() override { UiPrompts::SetMessageHandler(nullptr); }

    // Every message box from here on is recorded in messages and answered so.
    void answerMessages(QMessageBox::StandardButton answer)
    {
        UiPrompts::SetMessageHandler([this, answer](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
            messages << text;
            return answer;
        });
    }

    QString file(const QString &name) const { return QDir(env.path()).filePath(name); }
    struct Day { int date; float close; };
    static void writeRecords(const QString &folder, const QString &symbol, const QString &name, const QList<Day> &days)
    {
        CMetaStockWriter writer;
        ASSERT_GE(writer.CreateDirectory(folder, false), 0);
        ASSERT_GE(writer.CreateSecurity(symbol, name, 1), 0);
        for (const Day &day : days)
            ASSERT_GE(writer.AppendRecord(day.date, 0, day.close, day.close + 1, day.close - 1, day.close, 1000, 0), 0);
        writer.CloseDirectory();
    }
    void writeList(const QString &name, const QStringList &names, const QStringList &symbols)
    {
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(u"USA"_qs);
        list.m_arrNames = names;
        list.m_arrSymbols = symbols;
        list.m_arrDownloadSymbols = symbols;
        ASSERT_TRUE(list.Write(file(name)));
    }
    // A window on the test portfolio, as after an earlier start.
    std::unique_ptr<CDlgPortfolio> openWindow()
    {
        TickhaulProfile::WriteProfileInt(u"Settings"_qs, u"WizDisp"_qs, 1);
        TickhaulProfile::WriteProfileString(u"Directories"_qs, u"IntradayDLList"_qs, file(u"main.pfl"_qs));
        auto window = std::make_unique<CDlgPortfolio>();
        EXPECT_TRUE(window->OnInitDialog());
        window->show();
        return window;
    }

    TestEnvironment env;
    QStringList messages;
};

