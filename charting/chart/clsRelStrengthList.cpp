#include "charting/chart/clsRelStrengthList.h"

#include "charting/chart/ChartServices.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/Charts.h"
#include "charting/database/ComboList.h"
#include "charting/database/DataFacadeLink.h"
#include "charting/datasources/DataSourceIds.h"
#include "platform/runtime/RtError.h"
#include "platform/settings/SettingsStore.h"

namespace {

const QString marketAverageValue = QStringLiteral("RSMarketAverage");
const QString codeSuffix = QStringLiteral("Code");

// The stored id of the section, -1 when the value is missing; nullopt when it is no number.
std::optional<int32_t> storedId(const QString &section, const QString &name)
{
    const SettingsStore settings = SettingsStore::corvane();
    if (!settings.contains(section, name))
        return -1;
    bool ok = false;
    const int32_t id = settings.value(section, name).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

} // namespace

void clsRelStrengthList::Initialise(SearchablePicker *scbo, const QString &vsRegKey,
                                    bool vbIncludeChartsOwnDefault, int32_t vnRSIndex)
{
    mscboList = scbo;
    msRegKey = vsRegKey;
    mbIncludeChartsOwnDefault = vbIncludeChartsOwnDefault;
    msValueName = marketAverageValue + (vnRSIndex == 1 ? QStringLiteral("2") : QString());
}

void clsRelStrengthList::Load(bool vbCopyList, SearchablePicker *pscboSource,
                              const clsRelStrengthList *poRSList)
{
    if (!mscboList)
        return;
    SearchablePicker &list = *mscboList;
    const bool hadSelection = list.ListIndex() != -1;
    DataFacadeLink *facade = DataFacade::current();
    const bool hasCodes = facade && facade->HasDataSource() && !facade->ChartCodeFieldName().isEmpty();

    bool copied = false;
    if (vbCopyList && pscboSource && poRSList) {
        const int32_t index = list.ListIndex();
        const int32_t remembered = index >= 0 && index < list.ListCount() ? list.ItemData(index) : 0;
        list.Clear();
        for (int32_t i = 0; i < pscboSource->ListCount(); ++i)
            list.AddItem(pscboSource->List(i), pscboSource->ItemData(i));
        if (remembered != 0)
            list.SetListIndex(Charts::GetComboListIndexFromID(list, remembered));
        moRSCharts = poRSList->moRSCharts;
        mcxChartCodes = poRSList->mcxChartCodes;
        list.RefreshList();
        copied = true;
    }
    if (!copied) {
        QStringList codes;
        std::unique_ptr<ChartListCursor> cursor;
        Charts::LoadChartCombo(list, DataSourceIds::AllChartsPortfolio, Charts::initialStatus(), codes, cursor);
        moRSCharts = std::move(cursor);
        if (hasCodes)
            mcxChartCodes = std::make_shared<QStringList>(codes);
    }
    if (mbIncludeChartsOwnDefault) {
        // No default text of its own: without a table entry it reads "Unknown".
        const int32_t at = list.AddItem(Language::GetString(ChartsOwnDefaultText), ChartsOwnDefaultId);
        // Keep the codes beside their entries: a sorted list puts this entry among the charts.
        if (mcxChartCodes && at >= 0 && at <= mcxChartCodes->size()) {
            mcxChartCodes = std::make_shared<QStringList>(*mcxChartCodes);
            mcxChartCodes->insert(at, QString());
        }
        list.RefreshList();
    }
    if (!hadSelection)
        SelectDefault();
}

void clsRelStrengthList::SelectDefault()
{
    if (!mscboList)
        return;
    ErrorScope err(QStringLiteral("clsRelStrengthList.SelectDefault"));
    int32_t id = -1;
    if (!err.step(10, [&]() -> RtStatus {
            std::optional<int32_t> stored = storedId(msRegKey, msValueName);
            if (stored && *stored == -1)
                stored = storedId(ChartSettingsKeys::ChartOptions, msValueName);
            if (!stored)
                return RtError::fromNumber(RtErrorNumber::TypeMismatch);
            id = *stored;
            return std::nullopt;
        }))
        return;
    if (id == -1)
        return;
    mscboList->SetListIndex(Charts::GetComboListIndexFromID(*mscboList, id));
    mscboList->RefreshList();
}

void clsRelStrengthList::GetSelectedChart(int32_t &rnChartID, QString &RSChartCode, bool vbSave,
                                          bool &rbChartsOwnDefault)
{
    rnChartID = 0;
    RSChartCode.clear();
    if (!mscboList)
        return;
    const int32_t index = mscboList->ListIndex();
    if (index < 0 || index >= mscboList->ListCount())
        return;
    rnChartID = mscboList->ItemData(index);
    rbChartsOwnDefault = rnChartID == ChartsOwnDefaultId;
    if (!rbChartsOwnDefault && mcxChartCodes && index < mcxChartCodes->size())
        RSChartCode = mcxChartCodes->at(index);
    if (vbSave) {
        SettingsStore settings = SettingsStore::corvane();
        settings.setValue(msRegKey, msValueName, QString::number(rnChartID));
        settings.setValue(msRegKey, msValueName + codeSuffix, RSChartCode);
    }
}

int32_t clsRelStrengthList::GetSelectedHardChartID()
{
    int32_t id = 0;
    QString code;
    bool ownDefault = false;
    GetSelectedChart(id, code, false, ownDefault);
    if (id == 0 || ownDefault)
        return 0;
    // The list as the source shows it now, searched for the id as the lists show it.
    DataFacadeLink *facade = DataFacade::current();
    std::unique_ptr<ChartListCursor> charts = facade ? facade->GetChartList(DataSourceIds::AllChartsPortfolio) : nullptr;
    while (charts && !charts->IsEOF()) {
        if (charts->GetData(FacadeField::ChartSoftId).toInt() == id)
            return charts->GetData(0).toInt();
        charts->MoveNext();
    }
    return 0;
}

void clsRelStrengthList::SetChart(int32_t vnChartID, const QString &vsChartCode)
{
    if (!mscboList)
        return;
    if (vnChartID != 0) {
        const int32_t position = Charts::GetComboListIndexFromID(*mscboList, vnChartID);
        if (position >= 0) {
            mscboList->SetListIndex(position);
            mscboList->RefreshList();
            return;
        }
    } else if (!vsChartCode.isEmpty() && mcxChartCodes) {
        const qsizetype at = mcxChartCodes->indexOf(vsChartCode);
        if (at >= 0) {
            mscboList->SetListIndex(static_cast<int32_t>(at));
            mscboList->RefreshList();
            return;
        }
    }
    SelectDefault();
}
