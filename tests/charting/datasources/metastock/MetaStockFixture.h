#pragma once

#include "charting/datasources/metastock/MetaStockPrompts.h"
#include "tests/charting/datasources/ScriptedPresenter.h"
#include "tests/charting/datasources/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

// Answers questions as told and keeps what was asked and shown.
class ScriptedPrompts : public MetaStockPrompts
{
public:
    ScriptedPrompts() { MetaStockPrompts::install(this); }
    ~ScriptedPrompts() override { MetaStockPrompts::install(nullptr); }

    bool askYesNo(const QString &title, const QString &text) override
    {
        questions << title + u'|' + text;
        return yes;
    }
    void notify(const QString &title, const QString &text, Icon, int helpContext) override
    {
        notices << title + u'|' + text;
        helpContexts.push_back(helpContext);
    }

    bool yes = false;
    QStringList questions;
    QStringList notices;
    std::vector<int> helpContexts;
};

// One security of a test folder: daily records from 2020-01-01 on, one a day, close = number.
struct TestSecurity
{
    QString symbol;
    QString name;
    int records = 0;
    int interval = 0;        // intraday when above 0: records every interval minutes from 9:30
    int perDay = 0;          // intraday records of a day; 0: until 16:00
};

// A library session over a test database whose source 1 has a root folder in a temp dir.
class MetaStockFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a MetaStock folder below the root (relative path, "" = the root itself).
    QString writeFolder(const QString &relative, const std::vector<TestSecurity> &securities);
    QString rootPath() const { return root.path() + u'/'; }
    void setRoot(const QString &folder, int32_t source = 1);
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return t.scalar(sql, values); }
    int32_t chartOf(const QString &symbol, int32_t dirId = 0);
    int32_t dirOf(const QString &folder);

    TestEnvironment env;
    ScriptedPresenter presenter;
    ScriptedPrompts prompts;
    TestDatabase t;
    QTemporaryDir root;
};
