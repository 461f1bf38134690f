/*
 * Supplies the database and the recorders that the portfolio tests run on. The constructor copies
 * a new database into a temporary folder and opens it; the add functions insert fixture rows over
 * that connection, and ids and scalar read results back. The log window and the presenter take the
 * place of the user interface and keep what they are told, in order. A failing helper marks the
 * running test as failed and returns to its caller.
 */
#include "tests/charting/portfolios/PortfolioTestSupport.h"

#include "charting/core/CorvaneGen.h"
#include "charting/database/DBSchema.h"
#include "platform/jet/JetStatement.h"
#include "tests/support/NewDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A status that holds a value is an error. ASSERT needs a function returning void, which the
// helpers that return ids are not; it leaves check alone, so the calling helper carries on.
void check(const RtStatus &status)
{
    ASSERT_FALSE(status.has_value()) << status->number << " " << status->description.toStdString();
}

} // namespace

PortfolioTestDatabase::PortfolioTestDatabase()
{
    // The copy has to come before the open, which expects the file to be in the folder.
    EXPECT_TRUE(NewDatabase::copyTo(path()));
    check(m_db.open(path()));
}

QString PortfolioTestDatabase::path() const
{
    return m_dir.filePath(DBSchema::DatabaseFileName);
}

int32_t PortfolioTestDatabase::addChart(const QString &code)
{
    check(m_db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)", {code, code + QStringLiteral(" Inc")}));
    // Must follow its insert directly: another insert on this connection would change the answer.
    return int32_t(m_db.lastInsertId());
}

int32_t PortfolioTestDatabase::addPortfolio(const QString &name, int32_t source)
{
    check(m_db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID) VALUES (?, ?)", {name, source}));
    return int32_t(m_db.lastInsertId());
}

void PortfolioTestDatabase::addMember(int32_t portfolio, int32_t chart)
{
    check(m_db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)", {portfolio, chart}));
}

// Stores one direction; a mutual link takes two calls with the ids swapped.
void PortfolioTestDatabase::link(int32_t portfolio, int32_t linked)
{
    check(m_db.execute(u"INSERT INTO LinkedPortfolios (nPortfolioID, nLinkedPortfolioID) VALUES (?, ?)",
                       {portfolio, linked}));
}

QList<int32_t> PortfolioTestDatabase::charts(int32_t portfolio)
{
    return ids(QStringLiteral("SELECT nChartID FROM PortfolioCharts WHERE nPortfolioID = ? ORDER BY 1"), portfolio);
}

QList<int32_t> PortfolioTestDatabase::links(int32_t portfolio)
{
    return ids(QStringLiteral("SELECT nLinkedPortfolioID FROM LinkedPortfolios WHERE nPortfolioID = ? ORDER BY 1"),
               portfolio);
}

QList<int32_t> PortfolioTestDatabase::ids(const QString &sql, int32_t portfolio)
{
    QList<int32_t> result;
    JetStatement statement(m_db, sql);
    // Parameters are numbered from 1 here, while columns are read from 0.
    statement.bindInt64(1, portfolio);
    while (statement.next())
        result << int32_t(statement.columnInt64(0));
    // next() also ends the loop when it fails, so the status tells a complete list from one cut
    // short.
    EXPECT_FALSE(statement.status().has_value());
    return result;
}

QVariant PortfolioTestDatabase::scalar(const QString &sql, const QVariantList &values)
{
    JetStatement statement(m_db, sql);
    statement.bindAll(values);
    // Takes the first column of the first row. No row gives an invalid QVariant, which toInt()
    // turns into 0.
    const QVariant value = statement.next() ? statement.column(0) : QVariant();
    EXPECT_FALSE(statement.status().has_value());
    return value;
}

QString PortfolioTestDatabase::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString file = m_dir.filePath(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // The QFile closes as the function returns, so the bytes are written out before the caller can
    // open the path.
    return file;
}

void RecordingLogWindow::ProcessStart()
{
    // The flag is global, so an abort left by an earlier run would otherwise reach into this one.
    CorvaneGen::gbAbort = false;
    calls << QStringLiteral("ProcessStart");
}

void RecordingLogWindow::SetStatusText(const QString &text)
{
    statusTexts << text;
    calls << QStringLiteral("Text:") + text;
}

void RecordingLogWindow::SetStatus(float fraction)
{
    fractions << fraction;
    // Six significant digits are QString's default, so 0.1f is recorded as "Status:0.1" without
    // the float's rounding tail.
    calls << QStringLiteral("Status:") + QString::number(double(fraction));
}

void RecordingLogWindow::LogStatus(const QString &text)
{
    statusLines << text;
    calls << QStringLiteral("Log:") + text;
    // The hook runs after the line has been recorded, so it can look at it. An empty std::function
    // must not be called, as that throws.
    if (onLogStatus)
        onLogStatus();
}

void RecordingLogWindow::LogError(const QString &text)
{
    errorLines << text;
    calls << QStringLiteral("Error:") + text;
}

RecordingPresenter::RecordingPresenter(ErrorAction answer) : m_answer(answer)
{
    Errors::setPresenter(this);
}

RecordingPresenter::~RecordingPresenter()
{
    // Resets to no presenter, not to an earlier one, so two recorders cannot be nested.
    Errors::setPresenter(nullptr);
}

ErrorAction RecordingPresenter::askUser(int number, const QString &, int, const QString &location)
{
    numbers << number;
    locations << location;
    return m_answer;
}
