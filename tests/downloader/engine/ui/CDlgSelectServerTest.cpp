#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ui/CDlgSelectServer.h"
#include "downloader/engine/ui/DownloadGapFillRunner.h"

#include "tests/downloader/engine/EngineFakes.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString Section = u"DownloadQuotes"_qs;
const QString Key = u"m_strServer"_qs;

// What the user met in the server choice of the gap filling and what it left stored.
struct Outcome
{
    QStringList items;
    QString shown;
    bool chosen = false;
    QString stored;
};

// Runs the gap filling's server choice as the test results do; the user picks the item of that
// text (none: leaves the box as it came) and presses the button.
Outcome chooseServer(const std::optional<QString> &stored, const QString &pick, const QString &button)
{
    if (stored)
        TickhaulProfile::WriteProfileString(Section, Key, *stored);
    Outcome outcome;
    whenModalOf<CDlgSelectServer>([&](CDlgSelectServer *dialog) {
        QComboBox *box = dialog->ServerBox();
        for (int i = 0; i < box->count(); ++i)
            outcome.items << box->itemText(i);
        outcome.shown = box->currentText();
        if (!pick.isEmpty())
            userChoose(box, pick);
        if (!userClick(dialog, button))
            dialog->reject();
    });
    FakeReport report;
    FakeSymbolLists lists;
    DownloadGapFillRunner runner(report, lists);
    outcome.chosen = runner.SelectServer(nullptr);
    outcome.stored = TickhaulProfile::GetProfileString(Section, Key, u"(none)"_qs);
    return outcome;
}

// The four servers in their order; the first whose name begins with the stored text is shown,
// and a stored text that begins none shows none, so OK stores an empty text.
TEST(CDlgSelectServerTest, ShowsTheStoredServerByItsBeginningAndStoresTheChoice)
{
    const QStringList servers{QuoteSources::Yahoo, QuoteSources::Msn, QuoteSources::Intraday, QuoteSources::Forex};
    struct Case
    {
        const char *what;
        std::optional<QString> stored;
        QString pick;
        QString button;
        QString shown;
        bool chosen;
        QString storedAfter;
    };
    const QList<Case> cases{
        {"nothing stored", std::nullopt, {}, u"OK"_qs, QuoteSources::Yahoo, true, QuoteSources::Yahoo},
        {"the last server", QuoteSources::Forex, {}, u"OK"_qs, QuoteSources::Forex, true, QuoteSources::Forex},
        {"the beginning of a name", QuoteSources::MsnWebName, {}, u"OK"_qs, QuoteSources::Msn, true, QuoteSources::Msn},
        {"a name of no server", u"Quote.com"_qs, {}, u"OK"_qs, QString(), true, QString()},
        {"another server picked", QuoteSources::Yahoo, QuoteSources::Intraday, u"OK"_qs, QuoteSources::Yahoo, true,
         QuoteSources::Intraday},
        {"cancelled", QuoteSources::Forex, QuoteSources::Msn, u"Cancel"_qs, QuoteSources::Forex, false, QuoteSources::Forex},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnvironment env;
        const Outcome outcome = chooseServer(c.stored, c.pick, c.button);
        EXPECT_EQ(outcome.items, servers);
        EXPECT_EQ(outcome.shown, c.shown);
        EXPECT_EQ(outcome.chosen, c.chosen);
        EXPECT_EQ(outcome.stored, c.storedAfter);
    }
}

} // namespace
