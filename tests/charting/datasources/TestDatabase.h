#pragma once

#include "platform/jet/JetDatabase.h"

#include <QTemporaryDir>

#include <memory>

// A small database with the tables and indexes the data sources read, in a temporary folder.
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
    void setOptions(const QVariant &bullishPortfolio, int32_t directDataSource = 0);
    QVariant scalar(const QString &sql, const QVariantList &values = {});

private:
    QTemporaryDir m_dir;
    std::shared_ptr<JetDatabase> m_db;
};
