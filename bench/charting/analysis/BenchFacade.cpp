#include "bench/charting/analysis/BenchFacade.h"

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/JetBoxScaleStore.h"

#include <QFile>

BenchFacade::BenchFacade(const QString &path, void (*build)(const QString &path))
{
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    if (!QFile::exists(path))
        build(path);
    BoxScaleStore::setCurrent(std::make_shared<JetBoxScaleStore>(path));
    if (!facade.Initialise(path, {}, {}, settings.path(), {}))
        qFatal("benchmark database: cannot open %s", qPrintable(path));
}
