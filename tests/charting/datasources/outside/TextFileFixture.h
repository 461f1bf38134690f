#pragma once

#include "charting/datasources/outside/OutsidePrompts.h"
#include "tests/charting/datasources/ScriptedPresenter.h"
#include "tests/charting/datasources/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Keeps every message box shown as "title|text".
class ScriptedOutsidePrompts : public OutsidePrompts
{
public:
    ScriptedOutsidePrompts() { OutsidePrompts::install(this); }
    ~ScriptedOutsidePrompts() override { OutsidePrompts::install(nullptr); }
    void notify(const QString &title, const QString &text, Icon) override { shown << title + u'|' + text; }
    QStringList shown;
};

// A real-schema database and a folder tree of price text files in temporary folders.
class TextFileFixture : public ::testing::Test
{
protected:
    // Writes a data file below the root (relative path with "/"), creating its folders.
    QString writeFile(const QString &relative, const QStringList &lines);
    void makeFolder(const QString &relative);
    // A format definition in a folder of the program folder ("DataFormats/Import" ...).
    void writeFormat(const QString &folder, const QString &name, const QStringList &settings);
    void setOptions(const QVariant &root, const QVariant &format);
    // The root folder text as the options store it, with or without the trailing "/".
    QString rootText(bool trailing = true) const { return root.path() + (trailing ? QStringLiteral("/") : QString()); }
    // A Charts row of source 4 for a relative path; its id.
    int32_t addTextChart(const QString &relativePath);
    int chartRows() { return t.scalar(u"SELECT COUNT(*) FROM Charts WHERE nDirectDataSourceID = 4"_qs).toInt(); }

    TestEnvironment env;
    ScriptedPresenter presenter;
    ScriptedOutsidePrompts prompts;
    TestDatabase t;
    QTemporaryDir root;
};

// One line of the built-in format: code, name, date (dd/mm/yyyy), open, high, low, close, volume.
QString cvnLine(const QString &code, const QString &date, double close, double volume = 1000);
