#pragma once

#include "charting/chart/BoxScaleStore.h"

#include <QHash>

#include <map>

// An in-memory store of grid papers and the Options box columns, counting its reads.
class FakeBoxScaleStore : public BoxScaleStore
{
public:
    std::vector<GridPaperRecord> papers;
    std::map<int32_t, std::vector<GridIncrementRecord>> increments;
    QHash<QString, QVariant> options;
    int reads = 0;

    RtStatus readGridPaper(int32_t id, std::optional<GridPaperRecord> &row) override
    {
        ++reads;
        row.reset();
        for (const GridPaperRecord &paper : papers) {
            if (paper.nGridPaperID == id)
                row = paper;
        }
        return {};
    }
    RtStatus readIncrements(int32_t id, std::vector<GridIncrementRecord> &rows) override
    {
        ++reads;
        rows = increments[id];
        return {};
    }
    RtStatus readGridPapers(std::vector<GridPaperRecord> &rows) override
    {
        rows = papers;
        return {};
    }
    RtStatus readOptions(const QStringList &columns, QVariantList &values) override
    {
        values.clear();
        for (const QString &column : columns)
            values.append(options.value(column));
        return {};
    }
    RtStatus gridPaperNameExists(const QString &, int32_t, bool &exists) override
    {
        exists = false;
        return {};
    }
    RtStatus saveGridPaper(int32_t &, const QString &, std::optional<double>,
                           const std::vector<GridIncrementRecord> &) override
    {
        return {};
    }
    RtStatus deleteGridPaper(int32_t) override { return {}; }
};
