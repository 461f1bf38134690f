/*
 * Translates between a box setting and a combo-box cell of a spreadsheet. GetGridList has to run
 * first: it builds the cell's list and remembers the grid paper id of each position for that
 * setting. SetGridText then shows the setting as a list position or a text. SetGridValue reads the
 * cell back, taking a known position or a matching entry as a grid paper and giving other input to
 * the setting's parser.
 */
#include "charting/chart/ui/BoxSettingGrid.h"

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/ui/BoxSettingRecentList.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"

#include <map>
#include <vector>

namespace BoxSettingGrid {

namespace {

// The setting keeps its grid paper list to itself; the ids of the positions are kept here per
// setting, refreshed by every GetGridList.
std::map<const clsBoxSetting *, std::vector<int32_t>> &gridIds()
{
    static std::map<const clsBoxSetting *, std::vector<int32_t>> ids;
    return ids;
}

// A grid paper (the default for id -1) as the setting's own choice.
bool takeGridPaper(clsBoxSetting &setting, int32_t id)
{
    // A row that answers just the grid paper column, so that the setting's own LoadValue can take
    // the id.
    class IdRow : public BoxSettingRow
    {
    public:
        IdRow(QString column, int32_t id) : m_column(std::move(column)), m_id(id) {}
        QVariant value(const QString &column) const override
        {
            return column == m_column ? QVariant(m_id) : QVariant();
        }
        void setValue(const QString &, const QVariant &) override {}

    private:
        QString m_column;
        int32_t m_id;
    };
    setting.ClearData();
    if (id == -1 || id == 0)
        return true;
    return setting.LoadValue(IdRow(setting.GetFieldName(clsBoxSetting::FieldGridPaperID), id));
}

} // namespace

QString GetGridList(clsBoxSetting &setting)
{
    // Position 0 is the default, with id -1. With papers 4 and 9 the ids are {-1, 4, 9}, and the
    // recent texts follow from position 3 on without an id.
    std::vector<int32_t> ids{-1};
    std::vector<QString> names{QString()};
    ErrorScope err(QStringLiteral("clsBoxSetting.GetGridList"));
    std::vector<GridPaperRecord> rows;
    BoxScaleStore *store = BoxScaleStore::current();
    if (store && err.step(10, [&] { return store->readGridPapers(rows); })) {
        for (const GridPaperRecord &row : rows) {
            ids.push_back(row.nGridPaperID);
            names.push_back(row.sName);
        }
    }
    QString answer = Language::GetString(584, QStringLiteral("(Default)"));
    for (size_t i = 1; i < names.size(); ++i)
        answer += u'\t' + names[i];
    gridIds()[&setting] = ids;
    setting.setGridList(std::move(ids), std::move(names));
    for (const QString &text : BoxSettingRecentList::GetRecentBoxSettingList(true))
        answer += u'\t' + text;
    return answer;
}

void SetGridText(const clsBoxSetting &setting, Cell &cell)
{
    QString text;
    int index = -1;
    setting.GetTextOrIndex(text, index);
    if (index >= 0)
        cell.setSelectedPosition(index);
    else if (!text.isEmpty())
        cell.setText(text);
}

bool SetGridValue(clsBoxSetting &setting, const Cell &cell, bool vbValidate)
{
    setting.ClearData();
    // Without an earlier GetGridList this creates an empty list: no position is in bounds and the
    // cell's text decides.
    const std::vector<int32_t> &ids = gridIds()[&setting];
    const auto inBounds = [&](qsizetype n) { return n >= 0 && static_cast<size_t>(n) < ids.size(); };
    const QString selection = cell.selectedPosition();
    if (CorvaneGen::SafeVal(selection) == -1) {
        const QString f = cell.text().trimmed().toUpper();
        if (!f.isEmpty()) {
            const QString l = (u'\t' + cell.itemList() + u'\t').toUpper();
            // In the list TAB (DEFAULT) TAB PAPER A TAB, the text PAPER is found at 11. Two TABs
            // lie before it, which gives entry 1.
            const qsizetype p = l.indexOf(f);
            if (p >= 0) {
                // A part of an entry's text is enough.
                const qsizetype entry = l.left(p + 1).count(u'\t') - 1;
                // A match among the recent texts lies beyond the ids and falls through to
                // SetValue.
                if (inBounds(entry))
                    return takeGridPaper(setting, ids[static_cast<size_t>(entry)]);
            }
        }
    } else if (!selection.trimmed().isEmpty()) {
        const qsizetype position = static_cast<qsizetype>(CorvaneGen::SafeVal(selection));
        if (inBounds(position))
            return takeGridPaper(setting, ids[static_cast<size_t>(position)]);
    }
    return setting.SetValue(cell.text(), vbValidate);
}

} // namespace BoxSettingGrid
