// Importing a portfolio list file: 20 portfolios of 250 chart codes each over a database of
// 5,000 charts, built once per run in a temporary folder. Every run after the first finds the
// membership in place, so it measures the look-ups and the removal pass.
#include "charting/database/DBSchema.h"
#include "charting/database/DBUpdates.h"
#include "charting/portfolios/ImportLogWindow.h"
#include "charting/portfolios/Portfolio.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetTransaction.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Charts = 5000;
constexpr int Portfolios = 20;
constexpr int CodesPerPortfolio = 250;

class SilentWindow : public ImportLogWindow
{
public:
    void ProcessStart() override {}
    void ProcessEnd() override {}
    void SetStatusText(const QString &) override {}
    void SetStatus(float) override {}
    void LogStatus(const QString &) override {}
    void LogError(const QString &) override {}
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Builds the database and the list file in one temporary folder. The only instance is the static
// one in files(), so the folder lasts until the program ends, however often the benchmark function
// is called.
struct BenchFiles
{
    QTemporaryDir dir;
    QString database;
    QString list;

    BenchFiles()
    {
        // Both settings locations are redirected before the database is created, so that no user's
        // own settings are read or changed through them.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        database = QDir(dir.path()).filePath(DBSchema::DatabaseFileName);
        JetDatabase db;
        // The order matters, as open needs the file that CreateDatabase lays out. A true value
        // from open means failure.
        if (!DBUpdates::CreateDatabase(database) || db.open(database))
            fail("cannot create the database");
        {
            // The inner block ends the transaction before the list file is built, and db itself
            // goes at the end of the constructor, before any import opens the same file.
            JetTransaction tx(db);
            for (int c = 1; c <= Charts; ++c) {
                if (db.execute(u"INSERT INTO Charts (sCode) VALUES (?)", {QStringLiteral("C%1").arg(c)}))
                    fail("cannot add the charts");
            }
            if (tx.commit())
                fail("cannot commit");
        }
        QByteArray text;
        // Each portfolio is a name line, its codes one to a line, and a blank line.
        for (int p = 0; p < Portfolios; ++p) {
            text += "Portfolio " + QByteArray::number(p) + "\r\n";
            for (int c = 0; c < CodesPerPortfolio; ++c)
                text += "c" + QByteArray::number(1 + (p * 97 + c * 13) % Charts) + "\r\n";
            text += "\r\n";
        }
        list = QDir(dir.path()).filePath(QStringLiteral("bench.cvp"));
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            fail("cannot write the list file");
    }
};

BenchFiles &files()
{
    static BenchFiles instance;
    return instance;
}

void BM_ReadPortfolioFile(benchmark::State &state)
{
    BenchFiles &f = files();
    SilentWindow window;
    for (auto _ : state)
        Portfolio::ReadPortfolioFile(f.database, f.list, window);
    state.SetItemsProcessed(state.iterations() * Portfolios * CodesPerPortfolio);
}
BENCHMARK(BM_ReadPortfolioFile)->Unit(benchmark::kMillisecond);

} // namespace
