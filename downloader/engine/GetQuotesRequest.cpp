/*
 * Checks what the user entered for a download, saves it as settings and translates it into the
 * fields of a run. The checks, the saving and the filling are interleaved, so a refused or
 * cancelled request can leave saved settings and a partly filled run behind; only a true result
 * makes the run usable. The history of used symbol lists is kept in numbered settings next to a
 * count.
 */
#include "downloader/engine/GetQuotesRequest.h"

#include "downloader/base/CStringArrayEx.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/MarketPlaces.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/secrets/SecretStore.h"

namespace GetQuotes {

namespace {

const QString Used = QStringLiteral("UsedDLLists");
const QString Quotes = QStringLiteral("DownloadQuotes");
constexpr int HistoryLimit = 29;

QString usedKey(int i)
{
    return QStringLiteral("m_strList") + QString::number(i);
}

QString dateText(const QDate &date)
{
    return TextHelpers::IntToText(date.year()) + TextHelpers::IntToText(date.month(), true)
           + TextHelpers::IntToText(date.day(), true);
}

} // namespace

// Reads as many numbered entries as the stored count says and skips blank ones, so the result can
// be shorter than the count.
QStringList LoadUsedLists()
{
    QStringList lists;
    const int count = TickhaulProfile::GetProfileInt(Used, QStringLiteral("m_iCurrentNumber"), 0);
    for (int i = 0; i < count; ++i) {
        const QString text = TickhaulProfile::GetProfileString(Used, usedKey(i));
        if (!text.isEmpty())
            lists << text;
    }
    return lists;
}

// A text already among the counted entries leaves the history as it is, without moving to the top.
// Otherwise, with A and B stored and a count of 2, adding C writes C, A, B and a count of 3. The
// count stops at HistoryLimit, which is what drops the oldest entries from view.
void AddToUsedLists(const QString &text)
{
    int count = TickhaulProfile::GetProfileInt(Used, QStringLiteral("m_iCurrentNumber"), 0);
    QStringList stored;
    for (int i = 0; i <= HistoryLimit + 1; ++i)
        stored << TickhaulProfile::GetProfileString(Used, usedKey(i));
    // The stored count comes from the settings file and may be out of range, so it is clamped to
    // the 31 entries read above.
    if (stored.mid(0, std::clamp(count, 0, HistoryLimit + 2)).contains(text))
        return;
    ++count;
    const bool found = stored.mid(0, HistoryLimit + 1).contains(text);
    // Shifted down by one with the text on top; only the values that change are written, as
    // every write rewrites the settings file.
    const QStringList shifted = QStringList{text} + stored.mid(0, HistoryLimit + 1);
    for (int k = 0; k < shifted.size(); ++k) {
        if (shifted.at(k) != stored.at(k))
            TickhaulProfile::WriteProfileString(Used, usedKey(k), shifted.at(k));
    }
    if (!found)
        TickhaulProfile::WriteProfileInt(Used, QStringLiteral("m_iCurrentNumber"), std::min(count, HistoryLimit));
}

bool PrepareRun(GetQuotesRequest &r, CDownloadRun &run, QString &message, int &focusControl, const Prompts &prompts)
{
    message.clear();
    auto fail = [&message](const QString &text) {
        message = text;
        return false;
    };
    focusControl = 0;
    // Saved under the server's name before the first check, so each server keeps its own last
    // periodicity even when the request is refused.
    TickhaulProfile::WriteProfileString(Quotes, r.m_strServer, r.m_strPeriodicityText);
    if (r.m_iUse == 0 && r.m_strDownloadListFileName.isEmpty()) {
        focusControl = 1162;
        return fail(QStringLiteral("Please select one or more symbol lists!"));
    }
    if (r.m_iUse == 1 && r.m_strSecSymbol.isEmpty()) {
        focusControl = 1000;
        return fail(QStringLiteral("Please enter a security symbol!"));
    }
    if (r.m_iUse == 1 && r.m_strDirectory.isEmpty()) {
        focusControl = 1002;
        return fail(QStringLiteral("Please enter a directory where the quotes can be stored!"));
    }
    // Changes the request itself, so the saved setting and the run's symbol further down both get
    // the "%" form.
    if (r.m_iUse == 1 && r.m_strServer == QuoteSources::Forex)
        r.m_strSecSymbol.replace(u' ', u'%');
    // An invalid QDate reports year 0 and is refused here too.
    if (r.m_start.year() < 1930)
        return fail(QStringLiteral("The start year must be greater than 1930!"));

    auto writeText = [](const char *key, const QString &value) {
        TickhaulProfile::WriteProfileString(Quotes, QString::fromLatin1(key), value);
    };
    auto writeInt = [](const char *key, int value) {
        TickhaulProfile::WriteProfileInt(Quotes, QString::fromLatin1(key), value);
    };
    writeText("m_strServer", r.m_strServer);
    writeInt("m_bDlHQuotes", r.m_bDlHQuotes);
    writeInt("m_iMarketPlace", r.m_iMarketPlace);
    writeText("m_strSecSymbol", r.m_strSecSymbol);
    writeText("m_strDownloadListFileName", r.m_strDownloadListFileName);
    writeText("m_strDirectory", r.m_strDirectory);
    writeText("m_strAsciiDirectory", r.m_strAsciiDirectory);
    writeInt("m_iUse", r.m_iUse);
    writeInt("m_iPeriodicity", r.m_iPeriodicity);
    writeInt("m_strDay", r.m_start.day());
    writeInt("m_strMonth", r.m_start.month());
    writeInt("m_strYear", r.m_start.year());
    writeText("m_strUser", r.m_strUser);
    writeInt("m_bAdjustedClose", r.m_bAdjustedClose);
    writeInt("m_bDlLatestData", r.m_bDlLatestData);

    const QString start = dateText(r.m_start);
    const QString end = dateText(r.m_end);
    AddToUsedLists(r.m_strDownloadListFileName);
    run.m_bAdjust = r.m_bAdjustedClose == 1;
    run.m_strUser = r.m_strUser;
    run.m_strPassword = r.m_strPassword;
    run.m_bAllSecurities = !r.m_bNewOnly;

    const bool intraday = r.m_strServer == QuoteSources::Intraday;
    // The settings are already saved at this point, so the other entries survive a missing user
    // name or password.
    if (intraday && (r.m_strUser.isEmpty() || r.m_strPassword.isEmpty()))
        return fail(QStringLiteral("You have to enter a user name and password if you want to download quotes from ")
                    + QuoteSources::IntradayWebName + u'!');
    if (!intraday) {
        static const char *letters[] = {"D", "W", "M"};
        // A position outside 0 to 2 leaves the run's interval as it was.
        if (r.m_iPeriodicity >= 0 && r.m_iPeriodicity <= 2)
            run.SetInterval(QString::fromLatin1(letters[r.m_iPeriodicity]));
    } else {
        if (r.m_bDlHQuotes && TickhaulProfile::GetProfileInt(QStringLiteral("DownloadList"),
                                                             QStringLiteral("MsgIntradayDisplayed"), 0) == 0) {
            if (prompts.intradayNote)
                prompts.intradayNote();
            // Set even when no note callback was given, so the note counts as shown from then on.
            TickhaulProfile::WriteProfileInt(QStringLiteral("DownloadList"), QStringLiteral("MsgIntradayDisplayed"), 1);
        }
        if (r.m_iPeriodicity == 0) {
            run.SetInterval(QStringLiteral("D"));
        } else {
            run.SetInterval(QStringLiteral("I"));
            // Cuts the seven characters of " minute": "15 minute" has nine, and the two that
            // remain are "15".
            run.m_strIntradayInterval = r.m_strPeriodicityText.left(r.m_strPeriodicityText.size() - 7);
        }
    }

    if (r.m_bDlHQuotes) {
        // Both texts run from year to day, so comparing them as text compares the dates. Equal
        // dates pass, which allows a download of a single day.
        if (start > end)
            return fail(EndBeforeStartText);
        const QString &p = r.m_strPeriodicityText;
        // Any text other than these three gives 0, which below means an interval within the day
        // and leads to the time window question.
        run.m_nPeriodicity = p == QLatin1String("Daily") ? 1 : p == QLatin1String("Weekly") ? 2 : p == QLatin1String("Monthly") ? 3 : 0;
        if (p.endsWith(QLatin1String(" minute")))
            run.m_nIntervalMinutes = TextHelpers::TextToInt(p);
        run.SetSource(r.m_strServer);
        if (run.m_nPeriodicity == 0) {
            // The callback writes its answer into the request, so the start and end times may be
            // read only after it returns. On cancel the message is still empty from the start of
            // the method, which tells the caller to end silently.
            if (prompts.timeWindow && !prompts.timeWindow(r))
                return false;     // the Start/End Time dialog was cancelled
            if (r.m_bCertainTimeInterval) {
                run.m_nSessionStart = TextHelpers::TextToInt(r.m_strStartTime);
                run.m_nSessionEnd = TextHelpers::TextToInt(r.m_strEndTime);
            }
        }
    } else {
        run.m_nPeriodicity = 1;
    }

    // The password is a secret: kept in the secret store, where scheduled runs find it.
    if (intraday && !r.m_strPassword.isEmpty())
        SecretStore::Instance().Write(IntradayPasswordKey, r.m_strPassword);
    run.m_bDateRange = r.m_bDlHQuotes != 0;
    run.m_strFrom = start;
    run.m_strTo = end;
    if (r.m_iUse == 0) {
        CStringArrayEx lists;
        TextHelpers::SplitText(r.m_strDownloadListFileName, lists, QStringLiteral(";"));
        run.m_listFiles = lists;
    } else {
        // One text carries both folders, with the optional second one behind a ";".
        run.m_strFolders = r.m_strDirectory;
        if (!r.m_strAsciiDirectory.isEmpty())
            run.m_strFolders += u';' + r.m_strAsciiDirectory;
        run.m_strSymbol = r.m_strSecSymbol;
        // -1 stands for no market; a name that ServerNameToIndex does not know gives the same
        // value.
        run.m_nMarket = r.m_strMarketName.isEmpty() ? -1 : MarketPlaces::ServerNameToIndex(r.m_strMarketName);
    }
    return true;
}

} // namespace GetQuotes
