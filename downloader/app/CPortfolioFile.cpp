/*
 * Splits a portfolio into its first line, whose fields after the header are settings, and the
 * lines below it, each a flag and a list path. Read applies both parts; ReadLists takes only the
 * second, through the same collectLists. Neither checks the header, so a caller unsure of the file
 * asks IsPortfolioFile first.
 */
#include "downloader/app/CPortfolioFile.h"

#include "downloader/app/AnsiLines.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"

namespace {

const QString Separator = QStringLiteral(";");
const QString NotSet = QStringLiteral("-1");

// With "1;a.tkh" and "0;b.tkh" below the first line, only a.tkh is added.
void collectLists(const QStringList &lines, CStringArrayEx &lists)
{
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const CStringArrayEx fields(lines.at(i).trimmed().split(Separator));
        // A list line without a path is skipped rather than read as an empty path.
        if (fields.GetAtOr(0, QString()) == u"1" && fields.size() > 1)
            lists.Add(TextHelpers::LocalPath(fields.GetAt(1)));
    }
}

} // namespace

bool CPortfolioFile::IsPortfolioFile(const QString &path)
{
    QStringList lines;
    return AnsiLines::ReadLines(path, lines) && !lines.isEmpty() && lines.first().startsWith(QString::fromUtf16(Header));
}

bool CPortfolioFile::Read(const QString &path, CStringArrayEx &lists, bool clear)
{
    QStringList lines;
    if (!AnsiLines::ReadLines(path, lines))
        return false;
    // Emptied only after the file was read, so a failed read leaves the caller's lists alone.
    if (clear)
        lists.RemoveAll();
    if (!lines.isEmpty()) {
        // Empty fields are kept so that every setting keeps its position.
        const CStringArrayEx fields(lines.first().split(Separator));
        const QString section = QStringLiteral("DownloadOptions");
        // A header followed by ";1;0;-1" sets MetaStock to 1 and ASCII to 0 and keeps the stored
        // server. A missing field is skipped like "-1", but an empty one counts as set.
        const auto setting = [&](int index) { return index < fields.size() && fields.at(index) != NotSet; };
        if (setting(1))
            TickhaulProfile::WriteProfileInt(section, QStringLiteral("m_bMetaStockFormat"), TextHelpers::TextToInt(fields.at(1)));
        if (setting(2))
            TickhaulProfile::WriteProfileInt(section, QStringLiteral("m_bAsciiFormat"), TextHelpers::TextToInt(fields.at(2)));
        if (setting(3)) {
            m_strServer = fields.at(3);
            TickhaulProfile::WriteProfileString(section, QStringLiteral("m_strServer"), m_strServer);
        }
    }
    collectLists(lines, lists);
    return true;
}

bool CPortfolioFile::ReadLists(const QString &path, CStringArrayEx &lists)
{
    QStringList lines;
    if (!AnsiLines::ReadLines(path, lines))
        return false;
    collectLists(lines, lists);
    return true;
}
