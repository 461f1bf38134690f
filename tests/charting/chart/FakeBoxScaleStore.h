/*
 * Stands in for the database of grid papers, so that tests can set up rows, make writes fail and
 * look at what was stored. Papers and their box rows are kept apart and joined by the grid paper
 * id, and saving or deleting changes both. The function at the end makes a setting that refers to
 * a stored paper by that id.
 */
#pragma once

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/clsBoxSetting.h"

#include <QHash>

#include <algorithm>
#include <map>

// An in-memory store of grid papers and the Options box columns, counting its reads.
class FakeBoxScaleStore : public BoxScaleStore
{
public:
    std::vector<GridPaperRecord> papers;
    std::map<int32_t, std::vector<GridIncrementRecord>> increments;
    QHash<QString, QVariant> options;
    // Raised by readGridPaper and readIncrements; listing papers, reading options and checking
    // names leave it alone.
    int reads = 0;
    bool failWrites = false;
    int32_t nextId = 100;

    RtStatus readGridPaper(int32_t id, std::optional<GridPaperRecord> &row) override
    {
        ++reads;
        // An unknown id leaves the row empty and still returns success, so the caller must test
        // the row as well as the status.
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
        // Sorts the caller's copy: rows stored at 10, 0, 50 are read as 0, 10, 50, while the
        // stored list keeps its order.
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.sngLookupPoint < b.sngLookupPoint; });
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
    RtStatus gridPaperNameExists(const QString &name, int32_t excludingId, bool &exists) override
    {
        exists = false;
        for (const GridPaperRecord &paper : papers) {
            // Backticks count as apostrophes and case is ignored, so Tom`s clashes with TOM'S.
            const auto plain = [](QString n) { return n.replace(u'`', u'\''); };
            if (paper.nGridPaperID != excludingId && plain(paper.sName).compare(plain(name), Qt::CaseInsensitive) == 0)
                exists = true;
        }
        return {};
    }
    RtStatus saveGridPaper(int32_t &id, const QString &name, std::optional<double> logValue,
                           const std::vector<GridIncrementRecord> &rows) override
    {
        // Fails before anything changes, so a new paper's id stays 0.
        if (failWrites)
            return RtError{3022, QStringLiteral("duplicate")};
        // An id of 0 asks for a new paper, and the number given, 100 at first, goes back through
        // the reference.
        if (id == 0) {
            id = nextId++;
            papers.push_back({id, name, logValue});
        }
        for (GridPaperRecord &paper : papers) {
            if (paper.nGridPaperID == id)
                paper = {id, name, logValue};
        }
        increments[id] = rows;
        return {};
    }
    RtStatus deleteGridPaper(int32_t id) override
    {
        if (failWrites)
            return RtError{3260, QStringLiteral("locked")};
        std::erase_if(papers, [id](const GridPaperRecord &p) { return p.nGridPaperID == id; });
        increments.erase(id);
        return {};
    }
};

// A primary-chart setting that names a grid paper: without a chooser a grid paper is chosen
// through the stored columns.
inline clsBoxSetting gridPaperSetting(int32_t id)
{
    struct Row : BoxSettingRow
    {
        int32_t id = 0;
        // Columns other than the grid paper id read as null.
        QVariant value(const QString &c) const override { return c == BoxColumns::nBoxGridPaperID ? QVariant(id) : QVariant(); }
        void setValue(const QString &, const QVariant &) override {}
    } row;
    row.id = id;
    clsBoxSetting s;
    s.InitialiseWithoutInterface(clsBoxSetting::Primary, false);
    s.LoadValue(row);
    return s;
}
