#pragma once

#include "charting/core/Errors.h"
#include "charting/portfolios/ImportLogWindow.h"
#include "platform/jet/JetDatabase.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>

// A new installation's database in a temporary folder, with helpers for fixture rows.
class PortfolioTestDatabase
{
public:
    PortfolioTestDatabase();
    QString path() const;
    QString folder() const { return m_dir.path(); }
    JetDatabase &db() { return m_db; }

    int32_t addChart(const QString &code);
    int32_t addPortfolio(const QString &name, int32_t source = 0);
    void addMember(int32_t portfolio, int32_t chart);
    void link(int32_t portfolio, int32_t linked);
    // Member ids in ascending order.
    QList<int32_t> charts(int32_t portfolio);
    QList<int32_t> links(int32_t portfolio);
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Writes a file of the folder with the bytes as they stand.
    QString writeFile(const QString &name, const QByteArray &bytes);

private:
    QList<int32_t> ids(const QString &sql, int32_t portfolio);
    QTemporaryDir m_dir;
    JetDatabase m_db;
};

// Records what the import shows; a hook may act on each call (a Cancel click, say).
class RecordingLogWindow : public ImportLogWindow
{
public:
    void ProcessStart() override;
    void ProcessEnd() override { calls << QStringLiteral("ProcessEnd"); }
    void SetStatusText(const QString &text) override;
    void SetStatus(float fraction) override;
    void LogStatus(const QString &text) override;
    void LogError(const QString &text) override;

    QStringList calls;          // "ProcessStart", "Text:...", "Status:...", "Log:...", "Error:..."
    QStringList statusLines;    // the log's status lines
    QStringList errorLines;
    QStringList statusTexts;
    QList<float> fractions;
    std::function<void()> onLogStatus;
};

// Answers every error report with one action and keeps the numbers and locations.
class RecordingPresenter : public ErrorPresenter
{
public:
    explicit RecordingPresenter(ErrorAction answer = ErrorAction::Ignore);
    ~RecordingPresenter() override;
    ErrorAction askUser(int number, const QString &, int, const QString &location) override;
    void showOutOfMemory(const QString &, const QString &) override {}
    void exitApplication() override {}

    QList<int> numbers;
    QStringList locations;

private:
    ErrorAction m_answer;
};
