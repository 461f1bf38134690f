#pragma once

#include "charting/datasources/IChartInfo.h"

#include <QString>

// The change watcher of a text-file chart: the modification time of its data file.
class TEXTChartInfo : public IChartInfo
{
public:
    void Initialise(const QString &filePath) { m_path = filePath; }
    double LastModified() override;

private:
    QString m_path;
};
