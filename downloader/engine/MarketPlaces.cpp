/*
 * Maps market places between stored index, display names and quote site, and builds and checks
 * snapshot requests on that basis. The position in one table is the index everywhere, while MSN
 * and Forex have indexes of their own without a table row. A request address carries its field
 * list, and the line check reads that list back to learn how many fields an answer needs.
 */
#include "downloader/engine/MarketPlaces.h"

#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace MarketPlaces {

namespace {

struct Market
{
    const char *name;
    const char *yahooName;   // the Get Quotes dialog's name; nullptr when there is none
    // Not unique: Austria, Germany and Switzerland all use "de".
    const char *siteKey;
};

// Index order is stored in symbol lists: never reorder.
const std::array<Market, 23> markets = {{
    {"Argentina", "Yahoo Argentina", "ar"},
    {"Australia", "Yahoo Australia", "au"},
    {"Austria", "Yahoo Austria", "de"},
    {"Brazil", "Yahoo Brazil", "br"},
    {"Canada", "Yahoo Canada", "ca"},
    {"China", "Yahoo China", "cn"},
    {"Denmark", "Yahoo Denmark", "dk"},
    {"France", "Yahoo France", "fr"},
    {"Germany", "Yahoo Germany", "de"},
    {"Hong Kong", "Yahoo Hong Kong", "hk"},
    {"India", "Yahoo India", "in"},
    {"Italy", "Yahoo Italy", "it"},
    {"Japan", "Yahoo Japan", "jp"},
    {"Korea", "Yahoo Korea", "kr"},
    {"Mexico", "Yahoo Mexico", "mx"},
    {"Norway", "Yahoo Norway", "no"},
    {"Singapore", "Yahoo Singapore", "sg"},
    {"Spain", "Yahoo Spain", "es"},
    {"Sweden", "Yahoo Sweden", "se"},
    {"Switzerland", "Yahoo Switzerland", "de"},
    {"Taiwan", "Yahoo Taiwan", "tw"},
    {"UK & Ireland", "Yahoo United Kingdom", "uk"},
    {"US", "Yahoo USA", "us"},
}};

} // namespace

QString MarketPlaceName(int index)
{
    if (index >= 0 && index < int(markets.size()))
        return QString::fromLatin1(markets[size_t(index)].name);
    if (index == MsnIndex)
        return QuoteSources::Msn;
    if (index == ForexIndex)
        return QuoteSources::Forex;
    return QStringLiteral("Unknown");
}

// Accepts the plain name and the Yahoo name alike, so "Germany" and "Yahoo Germany" both give 8.
// The match is exact, including case, and an unknown name gives -1.
int ServerNameToIndex(const QString &name)
{
    for (size_t i = 0; i < markets.size(); ++i) {
        if (name == QLatin1String(markets[i].name) || name == QLatin1String(markets[i].yahooName))
            return int(i);
    }
    if (name == QLatin1String("UK_Ireland"))
        return 21;
    if (name == QuoteSources::Msn)
        return MsnIndex;
    if (name == QuoteSources::Forex)
        return ForexIndex;
    return -1;
}

// Groups the markets by site key in the order in which the keys first appear, so "de" comes once,
// with Austria, Germany and Switzerland as its names.
QList<std::pair<QString, QStringList>> SnapshotSites()
{
    QList<std::pair<QString, QStringList>> sites;
    for (const Market &market : markets) {
        const QString key = QString::fromLatin1(market.siteKey);
        auto it = std::find_if(sites.begin(), sites.end(), [&key](const auto &site) { return site.first == key; });
        if (it == sites.end())
            sites.append({key, {QString::fromLatin1(market.name)}});
        else
            it->second.append(QString::fromLatin1(market.name));
    }
    return sites;
}

// The symbols go into the address unchanged. An index outside the table, such as the -1 of an
// unknown name, uses the US site.
QString BuildSnapshotQuoteUrl(const QString &symbols, int index)
{
    const char *siteKey = index >= 0 && index < int(markets.size()) ? markets[size_t(index)].siteKey : "us";
    // The French and Norwegian sites answer with their own eight-field layout.
    const bool eightFields = index == 7 || index == 15;
    return ServiceHosts::SnapshotSite(QString::fromLatin1(siteKey)) + QStringLiteral("/d/quotes.csv?s=") + symbols
           + (eightFields ? QStringLiteral("&f=sl1t1c1ghov&e=.csv") : QStringLiteral("&f=sl1d1t1c1ohgv&e=.csv"));
}

// Tells whether a line has all the fields its request asked for. "sl1d1t1c1ohgv" holds nine
// letters, so a line cut off after four fields is not whole. More fields than expected are
// accepted.
bool SnapshotLineWhole(const QString &requestUrl, const QString &line)
{
    QString text = line.trimmed();
    // These answers carry no quote and would fall short of the field count, yet they are complete
    // as they are.
    if (text == QLatin1String("No Quotes") || text.startsWith(QLatin1String("ERROR:")) || text.startsWith(u'<'))
        return true;
    // Each letter of the request's field list, with the digit that may follow it, is one field.
    const QString asked = QUrlQuery(QUrl(requestUrl)).queryItemValue(QStringLiteral("f"));
    // Counting letters only keeps "l1" or "d1" a single field.
    const auto expected = std::count_if(asked.begin(), asked.end(), [](QChar c) { return c.isLetter(); });
    CStringArrayEx fields;
    if (text.contains(u';'))
        TextHelpers::SplitText(text.replace(u',', u'.'), fields, QStringLiteral(";"));
    else
        TextHelpers::SplitText(text, fields, QStringLiteral(","));
    return fields.GetSize() >= expected;
}

} // namespace MarketPlaces
