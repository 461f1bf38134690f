/*
 * Follows the help links from the program's topics through the shipped HTML pages and checks that
 * each page and anchor reached exists. The start pages come from HelpTopics for the main help and
 * from a fixed list for the downloader help. expectLinksResolve then works through a queue, adding
 * the links of each page it reads.
 */
#include "charting/core/HelpTopics.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QString readPage(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty text, which the link check reports as a missing page.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QSet<QString> anchorsOf(const QString &html)
{
    QSet<QString> anchors;
    // The delimiter re around the raw string is needed because the pattern itself contains a
    // bracket followed by a quote, which would end a plain raw string.
    static const QRegularExpression id(QStringLiteral(R"re(\bid="([^"]+)")re"));
    for (auto it = id.globalMatch(html); it.hasNext();)
        anchors.insert(it.next().captured(1));
    return anchors;
}

// Every page a topic or another page leads to exists, with the anchor it names.
void expectLinksResolve(const QString &folder, const QStringList &entryPages)
{
    // Links wait here in the order found. The seen set holds them with their anchors, so pages
    // that link to each other end the loop, while one page is read again for each different
    // anchor.
    QStringList pending = entryPages;
    QSet<QString> seen;
    while (!pending.isEmpty()) {
        const QString link = pending.takeFirst();
        if (seen.contains(link))
            continue;
        seen.insert(link);
        // For help.html#fill-gaps this gives help.html and fill-gaps; without a # the anchor is
        // empty and only the page is checked.
        const QString file = link.section(u'#', 0, 0);
        const QString anchor = link.section(u'#', 1);
        const QString html = readPage(QDir(folder).filePath(file));
        // A missing page ends the whole walk, leaving the waiting links unchecked, whereas a
        // missing anchor is noted and the walk goes on.
        ASSERT_FALSE(html.isEmpty()) << "missing help page " << file.toStdString();
        if (!anchor.isEmpty()) {
            EXPECT_TRUE(anchorsOf(html).contains(anchor)) << file.toStdString() << " lacks #" << anchor.toStdString();
        }
        static const QRegularExpression href(QStringLiteral(R"re(href="([^"]+)")re"));
        for (auto it = href.globalMatch(html); it.hasNext();) {
            QString target = it.next().captured(1);
            // A bare #name means the page it stands on, so the file name is put in front before it
            // joins the queue.
            if (target.startsWith(u'#'))
                target = file + target;
            // Web addresses are left out. Other links are looked up from the help folder itself,
            // not from the folder of the linking page.
            if (!target.contains(QLatin1String("://")))
                pending.append(target);
        }
    }
}

QString shippedFolder(const QString &relative)
{
    return QStringLiteral(CORVANE_SOURCE_DIR "/resources/") + relative;
}

TEST(HelpTopicsTest, EveryContextIdAndWindowLeadsToAShippedTopic)
{
    // The ids the windows and messages set.
    for (int32_t id : {3, 43, 46, 51, 55, 56, 59, 60, 67, 68, 69, 70, 71, 83, 84, 85, 89, 100, 101, 102}) {
        EXPECT_FALSE(HelpTopics::pageForContext(id).isEmpty()) << id;
    }
    EXPECT_TRUE(HelpTopics::pageForContext(7777).isEmpty());
    EXPECT_EQ(HelpTopics::pageForWindow(QStringLiteral("frmViewCharts")), QStringLiteral("chart-window.html"));

    QStringList topics = HelpTopics::allPages();
    // Several ids may lead to one page; repeats cost nothing, as the seen set drops them.
    for (int32_t id : HelpTopics::contextIds())
        topics.append(HelpTopics::pageForContext(id));
    expectLinksResolve(shippedFolder(QStringLiteral("Help")), topics);
}

TEST(HelpTopicsTest, DownloaderHelpHoldsTheTopicsItsMessagesName)
{
    const QString folder = shippedFolder(QStringLiteral("Tickhaul/help"));
    expectLinksResolve(folder, {QStringLiteral("help.html#download-historical-quotes"),
                                QStringLiteral("help.html#fill-gaps"), QStringLiteral("help.html#report-tags")});
    // Messages send the user to this topic by its title.
    EXPECT_TRUE(readPage(QDir(folder).filePath(QStringLiteral("help.html")))
                    .contains(QStringLiteral("Getting started-&gt;Download (historical) quotes")));
}

} // namespace
