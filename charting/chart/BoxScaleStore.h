#pragma once

#include "platform/runtime/RtError.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One row of the GridPaper table.
struct GridPaperRecord
{
    int32_t nGridPaperID = 0;
    QString sName;
    std::optional<double> dblLogValue;   // empty: a table grid paper
};

// One row of GridIncrements: a price range's start and its box size, single precision as stored.
struct GridIncrementRecord
{
    float sngLookupPoint = 0;
    float sngGridIncrement = 0;
};

// Everything the box scale reads from and writes to the database. The program installs one over
// its database file (JetBoxScaleStore); tests may install their own. Each call opens what it
// needs and closes it again; errors come back as the engine's numbers.
class BoxScaleStore
{
public:
    virtual ~BoxScaleStore() = default;

    // The GridPaper row of the id; row stays empty when there is none.
    virtual RtStatus readGridPaper(int32_t id, std::optional<GridPaperRecord> &row) = 0;
    // The GridIncrements rows of the id in ascending sngLookupPoint.
    virtual RtStatus readIncrements(int32_t id, std::vector<GridIncrementRecord> &rows) = 0;
    // Every GridPaper row in the table's own order.
    virtual RtStatus readGridPapers(std::vector<GridPaperRecord> &rows) = 0;
    // The named columns of the Options row; Null values (and all, when there is no row) as
    // invalid QVariants.
    virtual RtStatus readOptions(const QStringList &columns, QVariantList &values) = 0;

    // True in exists when another grid paper (id other than excludingId) has the name, compared
    // without case and with an apostrophe and a grave accent alike.
    virtual RtStatus gridPaperNameExists(const QString &name, int32_t excludingId, bool &exists) = 0;
    // Stores one grid paper and its ladder in one transaction (id 0 adds a new row and sets id);
    // on failure nothing is changed.
    virtual RtStatus saveGridPaper(int32_t &id, const QString &name, std::optional<double> logValue,
                                   const std::vector<GridIncrementRecord> &rows) = 0;
    // Deletes a grid paper and every reference to it in one transaction.
    virtual RtStatus deleteGridPaper(int32_t id) = 0;

    // The store the box scale uses; nullptr until the program or a test sets one.
    static BoxScaleStore *current();
    static void setCurrent(std::shared_ptr<BoxScaleStore> store);
};
