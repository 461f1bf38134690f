/*
 * Creates a program database for each maintenance test and offers short helpers that write to it
 * and read it back with SQL. SetUp lays out the file and opens db, so a derived fixture has to
 * call it before it uses path or db. Charts go in first, because bars and portfolio members refer
 * to the ID that addChart returns.
 */
#pragma once

#include "charting/core/CorvaneGen.h"
#include "charting/database/DBUpdates.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QList>
#include <QDir>

#include <gtest/gtest.h>

// A program database laid out by the upgrade chain, with helpers to add charts and bars.
class MaintenanceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flag is global, so a test that cancels would also stop the next one. It is cleared
        // on both sides of each test.
        CorvaneGen::gbAbort = false;
        path = QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"));
        QString error;
        ASSERT_TRUE(DBUpdates::CreateDatabase(path, &error)) << error.toStdString();
        ASSERT_FALSE(db.open(path));
    }
    void TearDown() override { CorvaneGen::gbAbort = false; }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // after a failed statement.
        ASSERT_FALSE(db.execute(sql, values)) << sql.toStdString();
    }
    int64_t count(const QString &sql, const QVariantList &values = {})
    {
        JetStatement st(db, sql);
        st.bindAll(values);
        // The -1 keeps a query without a row apart from a count of 0.
        return st.next() ? st.columnInt64(0) : -1;
    }
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        JetStatement st(db, sql);
        st.bindAll(values);
        // A missing row and a stored Null give the same result here, so a test that needs the
        // difference has to count the rows as well.
        return st.next() ? st.column(0) : QVariant();
    }
    int64_t addChart(const QString &code, const QVariant &name = {})
    {
        db.execute(QStringLiteral("INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)"), {code, name});
        return db.lastInsertId();
    }
    int32_t addPortfolio(const QList<int64_t> &charts)
    {
        db.execute(QStringLiteral("INSERT INTO Portfolio (sName) VALUES ('Members')"));
        const int32_t portfolio = int32_t(db.lastInsertId());
        for (int64_t chart : charts)
            exec(QStringLiteral("INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)"),
                 {portfolio, QVariant::fromValue(chart)});
        return portfolio;
    }
    void addBar(int64_t chartId, QDate date, const QVariant &open, const QVariant &high, const QVariant &low,
                const QVariant &close)
    {
        // The new bar ID is the highest one plus 1, and COALESCE makes it 1 in an empty table. The
        // day is stored as an OLE date number.
        exec(QStringLiteral("INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngOpen, sngHigh, sngLow,"
                            " sngClose) VALUES ((SELECT COALESCE(MAX(nDataDailyID), 0) + 1 FROM DataDaily),"
                            " ?, ?, ?, ?, ?, ?)"),
             {QVariant::fromValue(chartId), OleDate::fromDate(date), open, high, low, close});
    }

    // Members are destroyed in reverse order, so db goes before the environment whose folder holds
    // its file.
    TestEnvironment env;
    QString path;
    JetDatabase db;
};
