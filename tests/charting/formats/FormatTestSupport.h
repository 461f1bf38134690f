#pragma once

#include "charting/core/Errors.h"
#include "charting/formats/PrintBar.h"
#include "charting/formats/UserLocale.h"
#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The bar of the printers' worked example: 5 March 2024, open 1.23, high 1.3, low 1.2, close 1.25.
inline PrintBar sampleBar(int32_t chartId, double volume = 12345)
{
    PrintBar b;
    b.chartId = chartId;
    b.code = QStringLiteral("XYZ");
    b.name = QStringLiteral("XYZ Ltd");
    b.date = QDate(2024, 3, 5);
    b.open = 1.23f;
    b.high = 1.3f;
    b.low = 1.2f;
    b.close = 1.25f;
    b.volume = volume;
    return b;
}

// Installed for its lifetime: records each error report (number, location) and answers Abort.
class AbortingErrorPresenter : public ErrorPresenter
{
public:
    AbortingErrorPresenter() { Errors::setPresenter(this); }
    ~AbortingErrorPresenter() override { Errors::setPresenter(nullptr); }

    std::vector<std::pair<int, QString>> reports;
    ErrorAction askUser(int number, const QString &, int, const QString &location) override
    {
        reports.push_back({number, location});
        return ErrorAction::Abort;
    }
    void showOutOfMemory(const QString &, const QString &) override {}
    void exitApplication() override {}
};

// Tests of the format classes run under a known locale (English, "." decimals), in a test
// environment of their own (a database made for one writes the program's settings), and keep
// their files in a temporary folder.
class DataIoTest : public ::testing::Test
{
protected:
    void SetUp() override { useLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { UserLocale::setCurrent(QLocale::system()); }

    static void useLocale(const QLocale &locale) { UserLocale::setCurrent(locale); }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString file = path(name);
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
        return file;
    }
    static QByteArray readFile(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    TestEnvironment m_env;
    QTemporaryDir m_dir;
};
