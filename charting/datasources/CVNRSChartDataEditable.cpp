/*
 * Reads and edits DataDaily one row at a time through a single table cursor, with columns
 * addressed by ChartDataField numbers. Initialise has to run first, because it creates the cursor
 * the other members work on. SetIndex and Find then place the cursor, and a write goes through
 * AddNew or Edit, SetData and finally Update. columnOf is the one map from field to column, shared
 * by GetData and SetData.
 */
#include "charting/datasources/CVNRSChartDataEditable.h"

#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DBGeneral.h"
#include "charting/datasources/IRSChartData.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetTable.h"

namespace {

namespace D = DBSchema::DataDaily;

QString location(const char *member)
{
    return QStringLiteral("CVNRSChartDataEditable.IRSChartDataEditable_") + QLatin1String(member);
}

// The column of a field number; settable says whether SetData writes it.
QString columnOf(int32_t field, bool *settable)
{
    *settable = true;
    // The flag starts as true and is taken back for the row id, DateTime and unknown fields. An
    // unknown field also gets an empty name, which is what GetData tests.
    switch (field) {
    case ChartDataField::ChartId:
        return D::nChartID;
    case ChartDataField::Open:
        return D::sngOpen;
    case ChartDataField::High:
        return D::sngHigh;
    case ChartDataField::Low:
        return D::sngLow;
    case ChartDataField::Close:
        return D::sngClose;
    case ChartDataField::Date:
        return D::dteData;
    case ChartDataField::Volume:
        return D::sngVolume;
    case ChartDataField::RowId:
        *settable = false;
        return D::nDataDailyID;
    // Reads the same column as Date, but a write has to name Date.
    case ChartDataField::DateTime:
        *settable = false;
        return D::dteData;
    default:
        *settable = false;
        return QString();
    }
}

} // namespace

CVNRSChartDataEditable::CVNRSChartDataEditable() = default;
CVNRSChartDataEditable::~CVNRSChartDataEditable() = default;

// The database must not be null, since it is dereferenced at once to build the table.
void CVNRSChartDataEditable::Initialise(std::shared_ptr<JetDatabase> db)
{
    ErrorScope err(QStringLiteral("CVNRSChartDataEditable.Initialise"));
    m_db = std::move(db);
    m_table = std::make_unique<JetTable>(*m_db);
    err.step(10, [&] { return m_table->Open(D::Table); });
}

void CVNRSChartDataEditable::SetIndex(const QString &indexName)
{
    ErrorScope err(location("Index"));
    err.step(10, [&] { return m_table->SetIndex(indexName); });
}

// The comparison text is not used; the keys alone decide the seek, on the same cursor that
// SetIndex sets up.
bool CVNRSChartDataEditable::Find(const QString &, const Variant &key1, const Variant &key2,
                                  const Variant &key3, const Variant &key4, const Variant &key5)
{
    return DBGeneral::SeekKeys(*m_table, location("Find"), key1, key2, key3, key4, key5);
}

void CVNRSChartDataEditable::AddNew()
{
    ErrorScope err(location("AddNew"));
    err.step(10, [&] { return m_table->AddNew(); });
}

void CVNRSChartDataEditable::Edit()
{
    ErrorScope err(location("Edit"));
    err.step(10, [&] { return m_table->Edit(); });
}

void CVNRSChartDataEditable::Update()
{
    ErrorScope err(location("Update"));
    err.step(10, [&] { return m_table->Update(); });
}

void CVNRSChartDataEditable::Delete()
{
    ErrorScope err(location("Delete"));
    err.step(10, [&] { return m_table->Delete(); });
}

Variant CVNRSChartDataEditable::GetData(int32_t field)
{
    // This field has no column, so it is answered before the lookup and needs no current row.
    if (field == ChartDataField::TimeText)
        return Variant(QString());
    bool settable = false;
    const QString column = columnOf(field, &settable);
    if (column.isEmpty())
        return {};
    ErrorScope err(location("GetData"));
    Variant value;
    err.step(10, [&]() -> RtStatus {
        const QVariant stored = m_table->value(column);
        // Both conditions are needed for the error: an invalid value on a cursor that is not at
        // its end is still converted, and a valid value is returned even when Eof is true.
        if (!stored.isValid() && m_table->Eof())
            return JetError::make(JetError::NoCurrentRecord);
        value = Variant::fromQVariant(stored);
        // The date is rebuilt from its number so that callers get a Variant of type Date, and the
        // two ids are narrowed to 32 bits. Null passes through unchanged in both cases.
        if (column == D::dteData && !value.isNull())
            value = Variant::date(value.toDouble());
        else if (column == D::nDataDailyID || column == D::nChartID)
            value = value.isNull() ? value : Variant(value.toInt32());
        return std::nullopt;
    });
    return value;
}

void CVNRSChartDataEditable::SetData(int32_t field, const Variant &value)
{
    bool settable = false;
    const QString column = columnOf(field, &settable);
    // Writes to the row id, to DateTime or to an unknown field are dropped without an error.
    if (!settable)
        return;
    ErrorScope err(location("SetData"));
    err.step(10, [&] {
        const QVariant stored = value.type() == Variant::Type::Date ? QVariant(value.toDate()) : value.toQVariant();
        return m_table->setValue(column, stored);
    });
}
