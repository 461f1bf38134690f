/*
 * Turns the lines of a price file into a forward cursor that holds the current bar and the next
 * one. ProcessLine shifts the next bar into the current one and reads a new one from clsDDSFile,
 * and the moves are built on that shift. The reader only goes forward, so going back to the start
 * reopens the file unless m_unread says that nothing has been taken from it yet. Clearing
 * m_fileOpen is how failures end the cursor: IsEOF is then true and the moves do nothing.
 */
#include "charting/datasources/outside/TEXTRSChartData.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/Utilities.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/HeldCharts.h"
#include "charting/datasources/outside/OutsidePrompts.h"
#include "charting/datasources/outside/OutsideTexts.h"
#include "charting/datasources/outside/clsDDSFile.h"
#include "charting/datasources/outside/TextFolders.h"
#include "platform/jet/JetTable.h"
#include "platform/runtime/Clock.h"
#include "platform/settings/ProgramFolder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace {

// A missing bound, or one that is no date, becomes 0, which the moves and IsEOF take as no limit.
double boundDate(const Variant &value)
{
    bool ok = false;
    const double day = value.isMissing() ? 0.0 : value.toDate(&ok);
    return ok ? day : 0.0;
}

// The safe conversion of a price: Null or anything that is no number counts as 0.
double safeValue(const Variant &value)
{
    bool ok = false;
    const double number = value.toString().isEmpty() ? 0.0 : value.toDouble(&ok);
    return ok ? number : 0.0;
}

} // namespace

TEXTRSChartData::TEXTRSChartData() = default;
TEXTRSChartData::~TEXTRSChartData() = default;

void TEXTRSChartData::Initialise(const std::shared_ptr<JetDatabase> &db, const QString &rootFolder,
                                 const QString &formatName, int32_t chartId, const Variant &start,
                                 const Variant &end)
{
    ErrorScope err(QStringLiteral("TEXTRSChartData.Initialise"));
    m_db = db;
    if (!m_db)
        return;
    JetTable charts(*m_db);
    if (!err.step(10, [&] { return charts.Open(DBSchema::Charts::Table); }))
        return;
    if (!err.step(20, [&] { return charts.SetIndex(DBSchema::PrimaryKey); }))
        return;
    if (!err.step(30, [&] { return charts.Seek({chartId}); }))
        return;
    // An unknown chart id leaves the file closed and sets no message, so the chart is simply
    // empty.
    if (charts.NoMatch())
        return;
    m_start = boundDate(start);
    m_end = boundDate(end);
    m_formatName = formatName;
    m_chartId = chartId;
    m_fileOpen = false;
    m_path = TextFolders::rootFolder(rootFolder) + charts.value(DBSchema::Charts::sTEXTPath).toString();
    charts.Close();
    // A path that leads to no file sets no message either; the cursor just stays closed.
    if (QFileInfo(m_path).isFile())
        OpenDataFile();
    // A file whose lines cannot be read as one security's (several securities', or dates out of
    // order where no code tells whose line it is) would draw another's prices or a chart running
    // back in time: it is read as no chart, and says why.
    if (m_fileOpen && m_data->IsRefused()) {
        m_fileOpen = false;
        m_refused = true;
        m_errorMessage = m_data->Refusal();
    }
    MoveFirst();
    // Tested after MoveFirst because reading the first lines can also report an error through the
    // handler.
    if (!m_lastReaderError.isEmpty()) {
        m_errorMessage = m_lastReaderError + QStringLiteral("\r\n\r\n")
                       + Language::GetString(OutsideTexts::FileNotLoaded, QString());
        m_fileOpen = false;
    }
    TestFirstDataLine();
}

void TEXTRSChartData::OpenDataFile()
{
    // Zero dates mark both bars as empty, so that the first ProcessLine after a reopen does not
    // shift an old bar into the current one.
    m_ahead.date = Variant(0.0);
    m_current.date = Variant(0.0);
    m_fileOpen = false;
    m_lastReaderError.clear();
    m_errorMessage.clear();
    m_data.reset();
    m_data = std::make_unique<clsDDSFile>();
    // The handlers are set before the reader's Initialise so that errors raised there are caught
    // too. They may capture this because the reader is owned by this object.
    m_data->onErrorMessage = [this](const QString &text) { m_lastReaderError = text; };
    m_data->onLogFileError = [](const QString &text) {
        Utilities::PrintLogFileMessage(QLocale::system().toString(Clock::now(), QLocale::ShortFormat)
                                       + QStringLiteral(" - Error reading TEXTFILES directly: ") + text);
    };
    m_errorMessage = m_data->Initialise(m_path, m_formatName, ProgramFolder::corvane());
    // A run that meets a file another program holds leaves the chart out and says so itself,
    // as it does for a held MetaStock chart, rather than take it as a chart without prices.
    m_held = m_data->WasHeld();
    if (m_held)
        HeldCharts::note(m_chartId);
    // The reader's Initialise returns an empty text on success; any text means the file stays
    // closed and is kept as the message.
    if (m_errorMessage.isEmpty()) {
        m_fileOpen = true;
        m_unread = true;
    }
}

// Moves the look-ahead bar into m_current and fills m_ahead from the reader's present line,
// without stepping past that line. Callers therefore call NextLine between two calls, or the same
// line would be read twice.
void TEXTRSChartData::ProcessLine()
{
    m_unread = false;
    m_current = m_ahead;
    // A rejected line is already reported and logged; it gives no bar of its own.
    while (!m_data->FileEOF()) {
        if (m_data->GetData(m_ahead.date, m_ahead.time, m_ahead.open, m_ahead.high, m_ahead.low, m_ahead.close,
                            m_ahead.volume))
            return;
        m_data->NextLine();
    }
    // With no line left, date 0 marks the end; the next shift carries it into m_current, where
    // IsEOF sees it.
    m_ahead.date = Variant(0.0);
}

void TEXTRSChartData::TestFirstDataLine()
{
    if (IsEOF())
        return;
    if (isZeroDate(m_current.date)) {
        m_fileOpen = false;
        m_errorMessage = Language::GetString(OutsideTexts::NoFirstDate, QString());
        return;
    }
    // All four prices must be zero or unreadable for the file to be turned down; a file that gives
    // only closing prices passes.
    if (safeValue(m_current.open) == 0.0 && safeValue(m_current.high) == 0.0 && safeValue(m_current.low) == 0.0
        && safeValue(m_current.close) == 0.0) {
        m_fileOpen = false;
        m_errorMessage = Language::GetString(OutsideTexts::NoPrices, QString());
    }
}

// Dates count in days, so 45001 against 45000 is later, while 45000.9 is not. A Null date is never
// later.
bool TEXTRSChartData::isDayLater(const Variant &date, double than)
{
    return !date.isNull() && date.toDouble() - than >= 1.0;
}

// A file another program held is told, except to a run, whose report names the chart.
void TEXTRSChartData::DisplayErrorMessage()
{
    if (!m_errorMessage.isEmpty() && !(m_held && HeldCharts::collecting()))
        OutsidePrompts::current().notify(
            Language::GetString(OutsideTexts::ErrorLoadingData, OutsideTexts::ErrorLoadingDataText), m_errorMessage,
            OutsidePrompts::Icon::Exclamation);
}

QString TEXTRSChartData::HeldBy() const
{
    return m_data ? m_data->HeldBy() : QString();
}

bool TEXTRSChartData::IsEOF()
{
    if (!m_fileOpen)
        return true;
    // Both conditions are needed: the reader reaches the end of the file while the last bar is
    // still current. That bar has a date, so it is given before the end is reported.
    if (m_data->FileEOF() && isZeroDate(m_current.date))
        return true;
    // A bar dated exactly on the end bound still belongs to the range.
    return m_end != 0.0 && !m_current.date.isNull() && m_current.date.toDouble() > m_end;
}

Variant TEXTRSChartData::GetData(int32_t field)
{
    switch (field) {
    case ChartDataField::RowId:
        return Variant(int32_t(0));
    case ChartDataField::Open:
        return m_current.open;
    case ChartDataField::High:
        return m_current.high;
    case ChartDataField::Low:
        return m_current.low;
    case ChartDataField::Close:
        return m_current.close;
    case ChartDataField::Date:
        return m_current.date;
    case ChartDataField::Volume:
        return m_current.volume;
    case ChartDataField::TimeText:
        return m_current.time;
    case ChartDataField::DateTime:
        if (m_current.time.isNull() || m_current.time.isEmpty())
            return m_current.date;
        // The day and the time of day add up to one date value: 45000 and 0.5 give noon of that
        // day.
        return Variant::date(m_current.date.toDouble() + m_current.time.toDouble());
    default:
        return {};
    }
}

bool TEXTRSChartData::IsIntradayData()
{
    return m_fileOpen && m_data->IsIntradayData();
}

void TEXTRSChartData::MoveFirst()
{
    if (!m_fileOpen)
        return;
    // After Initialise the first lines are already used up, so a later call has to open the file
    // again.
    if (!m_unread) {
        OpenDataFile();
        if (!m_fileOpen)
            return;
    }
    ProcessLine();
    m_data->NextLine();
    ProcessLine();
    if (m_start != 0.0) {
        // Bars before the start and lines without a date are passed over; a zero date stops the
        // loop at the end of the file.
        while (!isZeroDate(m_current.date) && (m_current.date.isNull() || m_current.date.toDouble() < m_start))
            MoveNext();
    }
}

// Lines without a date are skipped. The loop ends at the latest with the zero date set at the end
// of the file, since zero is not Null.
void TEXTRSChartData::MoveNext()
{
    if (!m_fileOpen)
        return;
    do {
        m_data->NextLine();
        ProcessLine();
    } while (m_current.date.isNull());
}

// Goes to the last bar of the next day. The first loop leaves the present day, and the second
// advances while the look-ahead bar is not yet a day later. With dates 45000, 45001, 45001, 45002,
// a call from the first bar stops on the third.
void TEXTRSChartData::MoveNextDailyClose()
{
    if (!m_fileOpen)
        return;
    const double previous = m_current.date.isNull() ? 0.0 : m_current.date.toDouble();
    MoveNext();
    while (!isZeroDate(m_current.date) && !isDayLater(m_current.date, previous))
        MoveNext();
    while (!isZeroDate(m_ahead.date) && !isDayLater(m_ahead.date, m_current.date.toDouble()))
        MoveNext();
}

void TEXTRSChartData::MoveFirstDailyClose()
{
    if (!m_fileOpen)
        return;
    if (!m_unread) {
        OpenDataFile();
        if (!m_fileOpen)
            return;
    }
    ProcessLine();
    MoveNextDailyClose();
}

// Passes on the reader's total, which the start and end bounds do not reduce.
int32_t TEXTRSChartData::RecordCount()
{
    return m_fileOpen ? m_data->TotLines() : 0;
}
