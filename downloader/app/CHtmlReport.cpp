/*
 * Builds a run's section of the report piece by piece as the download goes on. The run's
 * description has to arrive before OpenReport, which expands the file name, moves to the end of
 * the file and writes the header from those values. The header leaves its table open with a row
 * begun; the rows for securities fill it, and the summary closes it. The start time noted along
 * with the title gives the summary its duration. Once m_bEnabled is zero, opening, security rows
 * and summary do nothing.
 */
#include "downloader/app/CHtmlReport.h"

#include "downloader/base/CRegistryKey.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/EngineTexts.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/runtime/AnsiText.h"
#include "platform/runtime/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace {

// Also names the key below the product key where the start of the report week is kept.
const QString Section = QStringLiteral("DownloadOptions");
constexpr int64_t SecondsPerDay = 24 * 3600;

int64_t secondsOfDay(const QTime &time)
{
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

QString yesNo(bool value, bool upper)
{
    if (upper)
        return value ? QStringLiteral("YES") : QStringLiteral("NO");
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString shortDate(const QString &yyyymmdd)
{
    return EngineTexts::FormatDateLocale(TextHelpers::TextToInt(yyyymmdd));
}

} // namespace

CHtmlReport::CHtmlReport()
{
    // Off unless the profile says otherwise. The file name stays a template here; its tokens are
    // expanded when a report is opened.
    m_bEnabled = TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bDLReportFile"), 0);
    m_strReportFile = TickhaulProfile::GetProfileString(
        Section, QStringLiteral("m_strReportFileName"), TextHelpers::GetProgramDirectory() + QStringLiteral("/<DATE>_Report.html"));
}

CHtmlReport::~CHtmlReport()
{
    m_file.close();
}

// OpenReport writes the header, so values set after it miss that run's parameter table; only the
// server is printed later, by the summary. The list paths come separately, through SetListPaths.
void CHtmlReport::SetRunDescription(const DownloadRunDescription &description)
{
    std::lock_guard lock(m_mutex);
    m_bAscii = description.textOutput;
    m_bMetaStock = description.metaStockOutput;
    m_strQuoteServer = description.source;
    m_strStart = description.from;
    m_strEnd = description.to;
    m_strPeriodicity = description.interval;
    m_strMinutes = description.intradayInterval;
    m_bSingleSymbol = description.singleSecurity;
    m_bHistorical = description.dateRange;
    m_bAdjusted = description.adjust;
    m_strDownloadSymbol = description.symbol;
    m_strTargetDir = description.folders;
}

// False when the report is switched off or its file cannot be opened even after the folder was
// made. The mutex has to be recursive, since WriteHeader locks it again on the same thread.
bool CHtmlReport::OpenReport()
{
    std::lock_guard lock(m_mutex);
    if (!m_bEnabled)
        return false;
    // The expanded name replaces the template, so the tokens are gone after the first run: later
    // runs of this object keep the same file even when the date has changed.
    m_strReportFile = ExpandFileName(m_strReportFile);
    // One open file serves every run of the window; later runs append to it.
    if (!m_file.isOpen() || m_file.fileName() != m_strReportFile) {
        m_file.close();
        m_file.setFileName(m_strReportFile);
        // ReadWrite keeps what the file already holds, where WriteOnly alone would empty it. A
        // first failure may only mean that the folder is missing.
        if (!m_file.open(QIODevice::ReadWrite)) {
            QDir().mkpath(QFileInfo(m_strReportFile).absolutePath());
            if (!m_file.open(QIODevice::ReadWrite)) {
                // Nothing in this class switches the report on again, so the run's later rows and
                // its summary return at once.
                m_bEnabled = 0;
                return false;
            }
        }
    }
    // A newly opened file stands at its start, where the new section would overwrite the oldest
    // one.
    m_file.seek(m_file.size());
    WriteHeader();
    return true;
}

QString CHtmlReport::ExpandFileName(const QString &nameTemplate)
{
    return ExpandFileNameAt(nameTemplate, Clock::now());
}

// The DATE and TIME tokens follow the time zone of now, while WEEK is the UTC date of a start kept
// in the registry. That start is read and stored back on each call, even when the template has no
// WEEK token.
QString CHtmlReport::ExpandFileNameAt(const QString &nameTemplate, const QDateTime &now)
{
    QString name = nameTemplate;
    name.replace(QStringLiteral("<DATE>"), now.toString(QStringLiteral("yyyyMMdd")));
    name.replace(QStringLiteral("<TIME>"), now.toString(QStringLiteral("HHmmss")));

    CRegistryKey key(TickhaulProfile::ProductKeyPath() + QStringLiteral("\\") + Section, true);
    const QDateTime utcNow = now.toUTC();
    QDateTime started = key.ReadDateTime(QString::fromUtf16(LastCreationValue), utcNow);
    if (!started.isValid())
        started = utcNow;
    const qint64 age = started.secsTo(utcNow) / SecondsPerDay;
    // age counts full 24-hour days. A week begun on a Monday is renewed the next Monday once 7
    // full days have passed. One begun on a Wednesday is 5 days old on the first Monday and stays;
    // on the second Sunday it reaches 11 and is renewed without waiting for a Monday.
    if ((age > 6 && utcNow.date().dayOfWeek() == Qt::Monday) || age > 10)
        started = utcNow;
    key.WriteDateTime(QString::fromUtf16(LastCreationValue), started);
    name.replace(QStringLiteral("<WEEK>"), started.date().toString(QStringLiteral("yyyyMMdd")));
    return name;
}

QString CHtmlReport::StartTitle()
{
    return StartTitleAt(Clock::now());
}

// Not a plain getter: it also notes the start time from which the summary measures the duration.
// The C locale keeps the month name English whatever the user's settings.
QString CHtmlReport::StartTitleAt(const QDateTime &now)
{
    const QLocale c = QLocale::c();
    QString title = c.toString(now, QStringLiteral("dd. MMMM yyyy, HH:mm:ss"));
    title += m_bHistorical ? QStringLiteral(", (historical download)") : QStringLiteral(", (DER adevarar)");
    m_tStartOfDay = secondsOfDay(now.time());
    return title;
}

// Does nothing while no file is open, so WriteHeader without a successful OpenReport leaves no
// trace on disk.
void CHtmlReport::write(const QString &text)
{
    if (m_file.isOpen())
        m_file.write(AnsiText::encode(text));
}

// Fills the row that is already open and begins the next one. WriteHeader opens the first row and
// WriteSummaryAt closes the last; a new caller has to keep to that order.
void CHtmlReport::writeRow(const QString &label, const QString &value)
{
    // Names, symbols and paths may hold "&" or "<": every text is escaped.
    write(QStringLiteral("  <td width=\"30%\"><b><font face=\"Arial\" color=\"#000080\">") + label.toHtmlEscaped()
          + QStringLiteral("</font></b></td>\n"));
    write(QStringLiteral("  <td width=\"70%\"><font face=\"Arial\">") + value.toHtmlEscaped() + QStringLiteral("</font></td>\n"));
    write(QStringLiteral("</tr>\n<tr>\n"));
}

void CHtmlReport::WriteHeader()
{
    std::lock_guard lock(m_mutex);
    write(QStringLiteral("<html>\n<body bgcolor=\"#99CCFF\">\n") + QString(96, u'_') + u'\n');
    write(QStringLiteral("<p><b><font size=\"5\" face=\"Arial\">") + StartTitle() + QStringLiteral("</font></p></b>\n"));
    write(QStringLiteral("<p><b><font color=\"#800000\" face=\"Arial\">Download parameters</font></b></p>\n"
                         "<table border=\"1\" cellspacing=\"1\" width=\"100%\">\n<tr>\n"));
    writeRow(QStringLiteral("MetaStock format"), yesNo(m_bMetaStock, true));
    writeRow(QStringLiteral("ASCII format"), yesNo(m_bAscii, true));
    if (m_bSingleSymbol) {
        writeRow(QStringLiteral("Download symbol"), m_strDownloadSymbol);
        writeRow(QStringLiteral("Directory"), m_strTargetDir);
    } else {
        writeRow(QStringLiteral("Symbol lists"), m_strSymbolLists);
    }
    // Other runs have no date range to show and end the header here, with the table still open for
    // the rows that follow.
    if (!m_bHistorical)
        return;
    writeRow(QStringLiteral("Start date"), shortDate(m_strStart));
    writeRow(QStringLiteral("End date"), shortDate(m_strEnd));
    // Stays empty, and so does its cell, for a code other than D, W, M or I.
    QString periodicity;
    if (m_strPeriodicity == u"D")
        periodicity = QStringLiteral("Daily");
    else if (m_strPeriodicity == u"W")
        periodicity = QStringLiteral("Weekly");
    else if (m_strPeriodicity == u"M")
        periodicity = QStringLiteral("Monthly");
    else if (m_strPeriodicity == u"I")
        periodicity = QStringLiteral("Intraday (") + m_strMinutes + QStringLiteral(" min)");
    writeRow(QStringLiteral("Periodicity"), periodicity);
    writeRow(QStringLiteral("Adjusted Close Price"), yesNo(m_bAdjusted, false));
}

void CHtmlReport::AddMissingDays(const QString &security, const QString &from, const QString &to)
{
    std::lock_guard lock(m_mutex);
    if (!m_bEnabled)
        return;
    writeRow(QStringLiteral("Missing days - ") + security, from + QStringLiteral(" to ") + to);
    // Hands the row to the system now, so it is kept even if the program ends before the summary.
    m_file.flush();
}

void CHtmlReport::AddWaitingNewSecurity(const QString &security)
{
    std::lock_guard lock(m_mutex);
    if (!m_bEnabled)
        return;
    writeRow(QStringLiteral("New security - ") + security,
             QStringLiteral("Nothing stored: its history waits for \"Download new securities only\""));
    m_file.flush();
}

QString CHtmlReport::DurationText(int64_t startOfDay, int64_t nowOfDay)
{
    // In C++ the remainder of a negative difference is negative, so a day is added and the
    // remainder taken again. From 23:59:50 (86390) to 00:00:10 (10) the difference is -86380,
    // which becomes 20 and gives 00:00:20. Full days drop out: 24 hours show as 00:00:00.
    const int64_t elapsed = ((nowOfDay - startOfDay) % SecondsPerDay + SecondsPerDay) % SecondsPerDay;
    return QStringLiteral("%1:%2:%3")
        .arg(elapsed / 3600, 2, 10, QChar(u'0'))
        .arg(elapsed / 60 % 60, 2, 10, QChar(u'0'))
        .arg(elapsed % 60, 2, 10, QChar(u'0'));
}

void CHtmlReport::WriteSummary(bool cancelled, const QString &errorLogPath)
{
    WriteSummaryAt(cancelled, errorLogPath, Clock::now());
}

void CHtmlReport::WriteSummaryAt(bool cancelled, const QString &errorLogPath, const QDateTime &now)
{
    std::lock_guard lock(m_mutex);
    if (!m_bEnabled)
        return;
    writeRow(QStringLiteral("Server"), m_strQuoteServer);
    write(QStringLiteral("  <td width=\"30%\"><b><font face=\"Arial\" color=\"#000080\">Duration</font></b></td>\n"));
    write(QStringLiteral("  <td width=\"70%\"><font face=\"Arial\">") + DurationText(m_tStartOfDay, secondsOfDay(now.time()))
          + QStringLiteral("</font></td>\n"));
    write(QStringLiteral("</tr>\n<tr>\n</tr>\n</table>\n<p>\n"));
    const QString red = QStringLiteral("<b><font color=\"#800000\" face=\"Arial\">");
    if (cancelled)
        write(red + QStringLiteral("The download was canceled.</font></b></p>\n"));
    // A cancelled run with an error log gets both messages; the line about no errors appears only
    // when neither applies.
    if (!errorLogPath.isEmpty()) {
        write(red + QStringLiteral("Some errors occurred during the download.</font></b></p>\n"));
        // The URL form turns a space into %20 and "#" into %23, which would otherwise start a
        // fragment. The HTML escape below then covers an "&" inside the attribute.
        const QString link = QUrl::fromLocalFile(errorLogPath).toString(QUrl::FullyEncoded);
        write(red + QStringLiteral("Error log file: <a href=\"") + link.toHtmlEscaped() + QStringLiteral("\">")
              + errorLogPath.toHtmlEscaped() + QStringLiteral("</a></font></p>\n"));
    } else if (!cancelled) {
        write(red + QStringLiteral("No errors occurred during the download.</font></b></p>\n"));
    }
    m_file.flush();
}
