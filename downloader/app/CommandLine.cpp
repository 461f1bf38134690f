/*
 * Turns the start arguments into a Command, and a scheduled task's stored values into a
 * ScheduledRun. SplitArguments gives the array Parse expects, with the program path at 0; Parse's
 * workItem is the key from which ReadScheduledRun builds its setting names; the run's
 * Application() text is what ApplicationCommand splits. Settings are only read here, so deleting a
 * one-shot task is left to the caller.
 */
#include "downloader/app/CommandLine.h"

#include "downloader/app/CPortfolioFile.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>

namespace CommandLine {

namespace {

// Pieces split at the separator, blanks removed at both ends except on the last piece.
CStringArrayEx splitTrimmed(const QString &text, QChar separator)
{
    const QStringList pieces = text.split(separator);
    CStringArrayEx fields;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        fields.Add(i + 1 < pieces.size() ? pieces.at(i).trimmed() : pieces.at(i));
    return fields;
}

QString trimmedStart(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

} // namespace

CStringArrayEx SplitArguments(const QStringList &arguments)
{
    CStringArrayEx split;
    if (arguments.isEmpty())
        return split;
    split.Add(arguments.first());
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // The size test gives the first argument a place of its own even without a dash, so it is
        // not joined to the program path. For example prog, -OSLL, /my, list.tkh becomes prog and
        // "OSLL /my list.tkh", from which Parse takes "/my list.tkh".
        if (argument.startsWith(u'-') || split.size() == 1)
            split.Add(argument.startsWith(u'-') ? argument.mid(1) : argument);
        else
            split[split.size() - 1] += u' ' + argument;
    }
    return split;
}

Command Parse(const CStringArrayEx &arguments)
{
    Command command;
    const QString word = arguments.value(1);
    // The two prefixes are tested first because any other argument 1 is taken for a work item.
    if (word.left(4) == u"OSLL") {
        command.kind = Kind::OpenSymbolList;
        command.file = word.mid(5).trimmed();
    } else if (word.left(8) == u"UpdateSL") {
        command.kind = Kind::UpdateSymbolLists;
    } else if (arguments.size() >= 2) {
        command.kind = Kind::ScheduledRun;
        command.workItem = word;
    }
    return command;
}

void ExpandPortfolios(CStringArrayEx &lists)
{
    QSet<QString> expanded;
    // After a removal i stands still, since the next entry moves into its place, and the size is
    // read anew so that appended entries, nested portfolios too, are visited. With a.pfl holding
    // c.tkh, [a.pfl, b.tkh] becomes [b.tkh, c.tkh].
    for (int i = 0; i < lists.GetSize();) {
        const QString path = lists.GetAt(i);
        if (TextHelpers::GetFileExtension(path).toLower() != u"pfl") {
            ++i;
            continue;
        }
        if (!expanded.contains(path)) {
            expanded.insert(path);
            CPortfolioFile portfolio;
            CStringArrayEx found;
            if (portfolio.Read(path, found, true))
                lists.append(found);
        }
        // A portfolio met before, or one that cannot be read, goes without adding anything.
        lists.removeAt(i);
    }
}

ScheduledRun ReadScheduledRun(const QString &workItem, const QDate &today)
{
    ScheduledRun run;
    const QString value = trimmedStart(TickhaulProfile::GetProfileString(SchedulingSection, workItem, QString()));
    run.found = !value.isEmpty();
    // In "x|s|a.tkh;b.tkh" the action is s and the lists are the two files; field 0 is not used.
    const CStringArrayEx fields = splitTrimmed(value, u'|');
    run.action = fields.value(1);
    if (fields.size() > 2) {
        for (const QString &path : splitTrimmed(fields.at(2), u';')) {
            if (!path.isEmpty())
                run.lists.Add(path);
        }
    }
    ExpandPortfolios(run.lists);
    run.deleteWorkItem = workItem.endsWith(OneShotSuffix);
    run.startMinimized = TickhaulProfile::GetProfileInt(SchedulingSection, workItem + u'3', 0) != 0;
    run.adjust = TickhaulProfile::GetProfileInt(SchedulingSection, workItem + u'4', 0) == 1;

    const QString history = TickhaulProfile::GetProfileString(SchedulingSection, workItem + u'2', QString());
    if (!history.isEmpty()) {
        const QStringList f = history.split(u'|');
        QString interval = f.value(1);
        if (interval != u"Daily" && interval != u"Weekly" && interval != u"Monthly") {
            run.intradayInterval = QString(interval).remove(QStringLiteral(" minute"));
            interval = QStringLiteral("I");
            run.intradayMinutes = TextHelpers::TextToInt(run.intradayInterval);
            run.update = false;
        }
        run.interval = interval.left(1);
        run.user = TickhaulProfile::GetProfileString(QStringLiteral("DownloadQuotes"), QStringLiteral("m_strUser"), QString());
        run.server = f.value(0);
        run.historical = true;
        run.to = today.toString(QStringLiteral("yyyyMMdd"));
        if (f.value(2) == u"0")
            run.from = today.addDays(-TextHelpers::TextToInt(f.value(3))).toString(QStringLiteral("yyyyMMdd"));
        else
            run.from = f.value(3);
    }
    run.closeWhenFinished = !run.LeavesOpen();
    return run;
}

QStringList ApplicationCommand(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Blank text gives an empty list, so a caller must check before taking the program from the
    // front.
    if (trimmed.isEmpty())
        return {};
    if (QFileInfo(trimmed).isFile())
        return {trimmed};
    return QProcess::splitCommand(trimmed);
}

} // namespace CommandLine
