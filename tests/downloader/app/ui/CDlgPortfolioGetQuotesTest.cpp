/*
 * Opens Get Quotes from the main window's menu and checks what Browse does with the files picked,
 * and that buttons and drop-down items act or are disabled for each source choice. Both tests go
 * through onGetQuotes, which arms a check for the modal dialog, chooses the command and closes the
 * dialog if the check left it open. File prompts are answered from the queue in answers, so a test
 * fills it in the order of its Browse clicks. Prompt titles, start folders and launches are logged
 * for the checks.
 */
#include "downloader/app/ui/Launcher.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ui/CDlgGetQuotes.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

namespace {

// Get Quotes as the user reaches it: Download -> Get Quotes on the main window.
class CDlgPortfolioGetQuotesTest : public PortfolioFixture
{
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        Launcher::SetHandler([this](const Launcher::Launch &launch) {
            launches << launch.target;
            return true;
        });
        // Answers are used up from the front. Once the queue is empty a prompt behaves as if
        // cancelled, so a test that expects no file needs no entry.
        UiPrompts::SetFileHandler([this](QWidget *, const QString &title, const QString &start, const QString &, bool) {
            prompts << title;
            starts << start;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        UiPrompts::SetFolderHandler([this](const QString &title, QWidget *, const QString &) {
            prompts << title;
            return QString();
        });
    }
    void TearDown() override
    {
        Launcher::SetHandler(nullptr);
        UiPrompts::SetFileHandler(nullptr);
        UiPrompts::SetFolderHandler(nullptr);
        PortfolioFixture::TearDown();
    }
    // Opens Get Quotes from the main window's menu and runs the check on it while it is up.
    void onGetQuotes(const std::function<void(CDlgGetQuotes *)> &check)
    {
        auto window = openWindow();
        bool shown = false;
        // This has to be armed before the command is chosen, because userChoose does not return
        // until the dialog has closed. A failed ASSERT inside check leaves just that lambda, so
        // the dialog is still rejected below and the test cannot hang on it.
        whenModalOf<CDlgGetQuotes>([&](CDlgGetQuotes *dialog) {
            shown = true;
            check(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdGetQuotes));
        // Without this a dialog that never came up would pass, since none of the expectations in
        // check would have run.
        EXPECT_TRUE(shown);
    }
    // The fallback "unset" tells a value that was never stored from one stored as empty, which is
    // what a cancelled Browse leaves.
    static QString remembered()
    {
        return TickhaulProfile::GetProfileString(u"Directories"_qs, u"AddDownloadList"_qs, u"unset"_qs);
    }

    QStringList launches, prompts, starts, answers;
};

TEST_F(CDlgPortfolioGetQuotesTest, BrowsePicksSeveralFilesAndExpandsPortfolios)
{
    QFile portfolio(file(u"two.pfl"_qs));
    ASSERT_TRUE(portfolio.open(QIODevice::WriteOnly));
    // The fourth field of the header names the server that the dialog is expected to choose. Of
    // the three entries in the group, Dow and Tech start with 1 and are expected in the list
    // field; "Off" starts with 0 and adds nothing.
    portfolio.write("TKH Portfolio file;1;0;" + QuoteSources::Forex.toLatin1() + ";0;;\r\n0;Group;\r\n\t1;"
                    + file(u"Dow.tkh"_qs).toUtf8() + ";Dow\r\n\t0;Off\r\n\t1;" + file(u"Tech.tkh"_qs).toUtf8() + "\r\n");
    portfolio.close();
    const QString plain = file(u"Other.tkh"_qs);
    onGetQuotes([&](CDlgGetQuotes *dialog) {
        // A portfolio and a list at once: the portfolio's lists, then the list; its server is chosen.
        answers = QStringList{file(u"two.pfl"_qs) + u';' + plain, plain, QString()};
        // The first answer holds two paths joined by a semicolon. two.pfl is replaced by its lists
        // and Other.tkh stays, which gives Dow, Tech, Other in that order.
        dialog->BrowseButton()->click();
        EXPECT_EQ(prompts, QStringList{u"Please select one or more symbol lists!"_qs});
        EXPECT_EQ(dialog->ListField()->currentText(), file(u"Dow.tkh"_qs) + u';' + file(u"Tech.tkh"_qs) + u';' + plain);
        EXPECT_EQ(dialog->ServerField()->currentText(), QuoteSources::Forex);
        // What is remembered depends on the pick: the folder after several files, the full path
        // after one file, and an empty value after Cancel.
        EXPECT_EQ(remembered(), env.path());

        // One list file stays as it is, from the menu's Browse too; the server stays.
        ASSERT_TRUE(userChooseFromMenu(dialog->BrowseButton(), u"&Browse"_qs));
        // Index 1 is the second prompt, which starts where the first one left off. value() gives
        // an empty string if that prompt never came, so the test fails instead of crashing.
        EXPECT_EQ(starts.value(1), env.path());
        EXPECT_EQ(dialog->ListField()->currentText(), plain);
        EXPECT_EQ(dialog->ServerField()->currentText(), QuoteSources::Forex);
        EXPECT_EQ(remembered(), plain);

        // Cancel keeps the field and forgets the folder.
        dialog->BrowseButton()->click();
        EXPECT_EQ(dialog->ListField()->currentText(), plain);
        EXPECT_EQ(remembered(), QString());
    });
}

TEST_F(CDlgPortfolioGetQuotesTest, EveryButtonAndMenuItemActsOrIsGreyed)
{
    // Every window that a command brings up over Get Quotes is noted and closed.
    QStringList modals;
    QTimer closer;
    closer.setInterval(5);
    // Get Quotes is itself modal, so it has to be exempted here or the timer would close the
    // dialog under test.
    QObject::connect(&closer, &QTimer::timeout, [&modals] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && !qobject_cast<CDlgGetQuotes *>(modal)) {
            modals << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    closer.start();
    // Both addresses are stored before the first settings snapshot, so they cannot be taken for
    // the effect of a command.
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strIntradayServer"_qs, u"http://feed.test"_qs);
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMsnChartServer"_qs, u"http://msn.test"_qs);
    const auto settingsText = [] {
        QFile file(QSettings().fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    int acted = 0;
    onGetQuotes([&](CDlgGetQuotes *dialog) {
        dialog->DirectoryField()->setText(file(u"single/ms"_qs));
        dialog->AsciiDirectoryField()->setText(file(u"single/text"_qs));
        // Close is found by its caption and kept out of the commands, because clicking it would
        // end the dialog before the others had run.
        QPushButton *close = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == u"&Close")
                close = button;
        }
        ASSERT_NE(close, nullptr);
        const QList<QPushButton *> &pickers = dialog->FolderPickers();
        // Each row gives a source choice, the widgets it must enable and the widgets it must
        // disable.
        const struct { QRadioButton *choice; QList<QWidget *> on, off; } sources[] = {
            {dialog->ListChoice(), {dialog->BrowseButton(), dialog->EditButton()},
             {dialog->LookUpButton(), pickers.at(0), pickers.at(1), dialog->SymbolField()}},
            {dialog->SingleSymbolChoice(), {dialog->LookUpButton(), pickers.at(0), pickers.at(1)},
             {dialog->BrowseButton(), dialog->EditButton(), dialog->ListField()}},
        };
        for (const auto &source : sources) {
            source.choice->setChecked(true);
            for (QWidget *widget : source.on)
                EXPECT_TRUE(widget->isEnabled() && widget->isVisible()) << source.choice->text().toStdString();
            for (QWidget *widget : source.off)
                EXPECT_FALSE(widget->isEnabled()) << source.choice->text().toStdString();
            // Each enabled button and drop-down item, Close last.
            QList<std::pair<QString, std::function<void()>>> commands;
            for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
                // Radio buttons and check boxes hold a state and are no commands, so they are left
                // out together with hidden and disabled buttons and those of other windows.
                if (button->window() != dialog || qobject_cast<QRadioButton *>(button) || button->inherits("QCheckBox")
                    || button == close || !button->isEnabled() || !button->isVisibleTo(dialog))
                    continue;
                commands.append({button->text(), [button] { userClick(button); }});
                if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->menu()) {
                    // The caption is copied into the command and the item is looked up again when
                    // it runs, so no pointer to a menu action has to stay valid while earlier
                    // commands run.
                    for (QAction *action : tool->menu()->actions())
                        commands.append({action->text(), [tool, text = action->text()] { (void)userChooseFromMenu(tool, text); }});
                }
            }
            for (const auto &[name, run] : commands) {
                SCOPED_TRACE(source.choice->text().toStdString() + ": " + name.toStdString());
                const qsizetype before[] = {modals.size(), messages.size(), launches.size(), prompts.size()};
                const QString lists = dialog->ListField()->currentText();
                const QByteArray settings = settingsText();
                run();
                QApplication::processEvents();
                // The text of the list field is compared too, since a command may do no more than
                // change that field.
                const bool effect = modals.size() > before[0] || messages.size() > before[1]
                    || launches.size() > before[2] || prompts.size() > before[3]
                    || dialog->ListField()->currentText() != lists || settingsText() != settings;
                EXPECT_TRUE(effect);
                acted += effect;
            }
        }
        close->click();
        EXPECT_FALSE(dialog->isVisible());
    });
    // Download, Options, "?", Edit, Empty, Browse and its two items; Look up and its three items,
    // both folder pickers, and again Download, Options and "?".
    EXPECT_GE(acted, 16);
    EXPECT_TRUE(modals.contains(u"CDlgOptions"_qs)) << modals.join(u' ').toStdString();
    EXPECT_TRUE(modals.contains(u"CDlgSymbolListEditor"_qs)) << modals.join(u' ').toStdString();
    // This count is exact over both source choices, so a lost launch fails as well as a doubled
    // one.
    EXPECT_EQ(launches.size(), 4);
}

} // namespace
