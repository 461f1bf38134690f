#pragma once

#include "platform/jet/JetDatabase.h"

#include <QTemporaryDir>

#include <memory>

// A copy of the database a new installation gets (the upgrade chain's own layout, with its
// shipped portfolios and Options row) in a temporary folder, plus rows for the fixtures.
class TestDatabase
{
public:
    TestDatabase();

    QString path() const;
    const std::shared_ptr<JetDatabase> &db() const { return m_db; }

    // Rows for the fixtures; Null columns stay Null.
    int32_t addChart(const QString &code, const QString &name = {}, const QVariant &source = QVariant(),
                     const QVariant &tcNo = QVariant(), const QVariant &abCode = QVariant(), bool bullishP = false);
    int32_t addPortfolio(const QString &name, const QVariant &source = QVariant(), bool invisible = false,
                         const QVariant &bullishChart = QVariant(), const QVariant &rsBullishChart = QVariant());
    void addMember(int32_t portfolio, int32_t chart);
    void link(int32_t portfolio, int32_t linked);
    void addBar(int32_t chart, double date, double close, double volume = 100);
    // Changes the shipped Options row (or writes one when a test removed it).
    void setOptions(const QVariant &bullishPortfolio, int32_t directDataSource = 0);
    // The bullish-percent portfolio the shipped Options row names.
    int32_t bullishPortfolio();
    QVariant scalar(const QString &sql, const QVariantList &values = {});

private:
    QTemporaryDir m_dir;
    std::shared_ptr<JetDatabase> m_db;
};
