/*
 * Holds one box-size choice as three 32-bit integers and falls back to a default setting object
 * while all three are 0. Initialising an ordinary object builds its default object, which reads
 * its grid paper list and its values through the box scale store. From then on the choice moves in
 * two directions: LoadValue and Save exchange it with the columns of a row, and SetValue and Text
 * exchange it with what the user types and sees. The setting type decides the columns and the
 * default, so it must be set before anything is read. Reading or storing a choice also calls one
 * program-wide hook.
 */
#include "charting/chart/clsBoxSetting.h"

#include "charting/chart/BoxScaleMessages.h"
#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/BoxSettingChooser.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/DisplayOptions.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/formats/FieldText.h"
#include "platform/runtime/VbNumbers.h"

#include <QLocale>
#include <QStringList>

namespace {

// Stored values are the box value and the percentage times this.
constexpr double ValueScale = 10000.0;
constexpr int32_t BuiltInPercent = 10000;    // 1 %
constexpr int32_t BuiltInBoxValue = 20000;   // a box of 2
// Item data of the default entry, in the chooser as well as in the grid paper list built here,
// where it sits at index 0.
constexpr int32_t DefaultEntry = -1;
// Recognised in a chooser's item data; loadGridList adds no such entry to the plain list.
constexpr int32_t ChartsOwnDefaultEntry = -2;

clsBoxSetting::RecentListHook &recentListHook()
{
    // A function-local static is built on first use, so a hook can be installed even while other
    // static objects are still being set up.
    static clsBoxSetting::RecentListHook hook;
    return hook;
}

// The type whose Options columns hold the default of a setting type.
int32_t defaultTypeOf(int32_t type)
{
    // Type 2 reads its default as type 3 and type 4 shares the default of type 1; the remaining
    // types keep their own columns. The default object is therefore created with the mapped type,
    // not with the chart's.
    switch (type) {
    case clsBoxSetting::BullishPercentChart:
        return clsBoxSetting::BullishPercentDefault;
    case clsBoxSetting::RelativeStrength2:
        return clsBoxSetting::RelativeStrength;
    default:
        return type;
    }
}

// The locale-aware numeric test and the scaling to a 32-bit integer through single precision.
// Values of 0 or below, and values beyond 32 bits, are no box setting.
bool scaledPositive(const QString &text, int32_t &value)
{
    const QString number = text.trimmed();
    if (number.isEmpty())
        return false;
    bool ok = false;
    // The user's locale decides the decimal separator, so "1,5" is one and a half where the comma
    // is the decimal point.
    const double parsed = QLocale().toDouble(number, &ok);
    if (!ok)
        return false;
    // Single precision keeps about seven digits: 1234.5678 becomes 1234.56775 and scales to about
    // 12345677.49, not 12345678. Parsing in double alone would store slightly different integers
    // for such input.
    const float single = static_cast<float>(parsed);
    const std::optional<int32_t> scaled = VbNumbers::toInt32(static_cast<double>(single) * ValueScale);
    // A positive number can still scale to 0, such as 0.00001, and is refused too, because 0 means
    // "no choice" in the members. The out value is written only on success.
    if (!scaled || *scaled <= 0)
        return false;
    value = *scaled;
    return true;
}

// A setting type without columns: the column lookup fails as the engine's would.
RtStatus noSuchColumn()
{
    return RtError{3265, QStringLiteral("Item not found in this collection.")};
}

// Reads the three columns of a setting type from a plain list of values.
class ValuesRow : public BoxSettingRow
{
public:
    // Keeps references, not copies, so both lists must outlive the row. In loadDefaultValue they
    // are locals and the row is a temporary.
    ValuesRow(const QStringList &columns, const QVariantList &values) : m_columns(columns), m_values(values) {}
    QVariant value(const QString &column) const override
    {
        // An unknown column, or one with no value at its position, reads as an invalid QVariant,
        // the same as Null. An empty values list is therefore allowed.
        const qsizetype i = m_columns.indexOf(column);
        return i >= 0 && i < m_values.size() ? m_values[i] : QVariant();
    }
    void setValue(const QString &, const QVariant &) override {}

private:
    const QStringList &m_columns;
    const QVariantList &m_values;
};

} // namespace

void clsBoxSetting::Initialise(int32_t vnType, BoxSettingChooser *scbo, bool vbDefaultObject,
                               bool vbIncludeChartsOwnDefault)
{
    initialise(vnType, scbo, vbDefaultObject, vbIncludeChartsOwnDefault, BoxScaleStore::current());
}

void clsBoxSetting::InitialiseWithoutInterface(int32_t vnType, bool vbDefaultObject,
                                               bool vbIncludeChartsOwnDefault)
{
    initialise(vnType, nullptr, vbDefaultObject, vbIncludeChartsOwnDefault, BoxScaleStore::current());
}

void clsBoxSetting::InitialiseWithoutInterface(int32_t vnType, bool vbDefaultObject,
                                               bool vbIncludeChartsOwnDefault, BoxScaleStore *store)
{
    initialise(vnType, nullptr, vbDefaultObject, vbIncludeChartsOwnDefault, store);
}

// Does not reset the three values or the own-default flag of an ordinary object, so an object that
// is used again keeps its old choice unless Clear runs first, as clsChart::SetBoxSetting does. The
// type is set at the top because the column names read further down depend on it.
void clsBoxSetting::initialise(int32_t vnType, BoxSettingChooser *scbo, bool vbDefaultObject,
                               bool vbIncludeChartsOwnDefault, BoxScaleStore *store)
{
    m_type = vnType;
    m_chooser = scbo;
    m_defaultObject = vbDefaultObject;
    if (!vbDefaultObject) {
        // Held by shared pointer so that Copy can hand the same default object to other settings.
        m_default = std::make_shared<clsBoxSetting>();
        // Passing true for the default-object flag ends the recursion after one level.
        m_default->initialise(defaultTypeOf(vnType), scbo, true, false, store);
    } else {
        // A default object has no default of its own, which ends the fallback chain that the
        // getters follow.
        m_default.reset();
        loadGridList(store);
        loadDefaultValue(store);
    }
    m_handleEvents = false;
    m_includeChartsOwnDefault = vbIncludeChartsOwnDefault;
}

// Leaves the grid paper list and m_includeChartsOwnDefault as they are; the next initialise
// overwrites that flag.
void clsBoxSetting::Clear()
{
    ClearData();
    m_chooser = nullptr;
    m_type = Primary;
    m_defaultObject = false;
    m_handleEvents = false;
    m_default.reset();
}

void clsBoxSetting::ClearData()
{
    m_gridPaperID = 0;
    m_boxValue = 0;
    m_logValue = 0;
    m_chartsOwnDefault = false;
}

void clsBoxSetting::Copy(const clsBoxSetting &poBoxSetting)
{
    poBoxSetting.GetRawSettings(m_gridPaperID, m_boxValue, m_logValue);
    // Both settings now point at one default object, so a change made in it shows through each of
    // them.
    m_default = poBoxSetting.m_default;
    m_type = poBoxSetting.m_type;
}

// The target keeps its own type and default object. A chart can so take over a caller's choice in
// its own role, and a copied triple of zeros makes the target's own default apply.
void clsBoxSetting::CopyData(const clsBoxSetting &poBoxSetting)
{
    poBoxSetting.GetRawSettings(m_gridPaperID, m_boxValue, m_logValue);
}

bool clsBoxSetting::Equals(const clsBoxSetting &poBoxSetting) const
{
    // Starts from zeros because GetRawDefaultedSettings leaves its out values alone when no choice
    // exists. Resolved triples are compared, so a setting without a choice whose default is 1 %
    // (0, 0, 10000) equals one that holds 1 % itself.
    int32_t a[3] = {0, 0, 0};
    int32_t b[3] = {0, 0, 0};
    GetRawDefaultedSettings(a[0], a[1], a[2]);
    poBoxSetting.GetRawDefaultedSettings(b[0], b[1], b[2]);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

void clsBoxSetting::GetRawSettings(int32_t &rnBoxGridPaperID, int32_t &rnBoxValue,
                                   int32_t &rnBoxLogValue) const
{
    rnBoxGridPaperID = m_gridPaperID;
    rnBoxValue = m_boxValue;
    rnBoxLogValue = m_logValue;
}

void clsBoxSetting::GetRawDefaultedSettings(int32_t &rnBoxGridPaperID, int32_t &rnBoxValue,
                                            int32_t &rnBoxLogValue) const
{
    // An own choice is taken as a whole triple, never mixed with parts of the default.
    if (hasOwnChoice())
        GetRawSettings(rnBoxGridPaperID, rnBoxValue, rnBoxLogValue);
    else if (m_default)
        m_default->GetRawDefaultedSettings(rnBoxGridPaperID, rnBoxValue, rnBoxLogValue);
}

bool clsBoxSetting::LoadValue(const BoxSettingRow &rs)
{
    ErrorScope err(QStringLiteral("clsBoxSetting.LoadValue"));
    m_gridPaperID = 0;
    m_boxValue = 0;
    m_logValue = 0;
    // The order must match the Field enum, since the loop index serves both as the field number
    // and as the position here.
    int32_t *members[3] = {&m_gridPaperID, &m_boxValue, &m_logValue};
    for (int field = 0; field < 3; ++field) {
        const QString column = GetFieldName(field);
        if (column.isEmpty()) {
            // A type without columns raises the error once for each field. If the step answers
            // true the loop goes on with the next field, and the value stays 0.
            if (!err.step(10, noSuchColumn))
                return false;
            continue;
        }
        const double number = CorvaneGen::SafeVal(rs.value(column));
        if (number != 0) {
            const std::optional<int32_t> stored = VbNumbers::toInt32(number);
            // A number beyond 32 bits is raised as an overflow. If the step lets the load go on,
            // the member becomes 0 and the later columns are still not read.
            if (!err.step(20, [&] { return stored ? RtStatus() : RtStatus(RtError::fromNumber(RtErrorNumber::Overflow)); }))
                return false;
            *members[field] = stored.value_or(0);
            // The first non-zero column wins, in the order grid paper, box value, percentage, so
            // at most one member is set even if the row holds several.
            break;
        }
    }
    // Runs also when no column held a value, and for default objects before loadDefaultValue fills
    // in the built-in default, so the hook can meet a triple of zeros.
    UpdateRecentBoxSettingList();
    return true;
}

bool clsBoxSetting::Save(BoxSettingRow &rs) const
{
    ErrorScope err(QStringLiteral("clsBoxSetting.Save"));
    const int32_t members[3] = {m_gridPaperID, m_boxValue, m_logValue};
    for (int field = 0; field < 3; ++field) {
        const QString column = GetFieldName(field);
        if (column.isEmpty()) {
            if (!err.step(10, noSuchColumn))
                return false;
            continue;
        }
        // Each of the three columns is written, so an earlier choice of another kind is wiped: a
        // box of 2 stores Null, 20000, Null.
        rs.setValue(column, members[field] != 0 ? QVariant(members[field]) : QVariant());
    }
    return true;
}

void clsBoxSetting::LoadDefaultValue()
{
    loadDefaultValue(BoxScaleStore::current());
}

void clsBoxSetting::loadDefaultValue(BoxScaleStore *store)
{
    ErrorScope err(QStringLiteral("clsBoxSetting.LoadDefaultValue"));
    const QStringList columns = {GetFieldName(FieldGridPaperID), GetFieldName(FieldBoxValue),
                                 GetFieldName(FieldLogValue)};
    QVariantList values;
    // A missing store is reported as an error. If the step lets the load go on, the values list is
    // empty, each column reads as Null and the built-in default below can still apply; an early
    // return skips it.
    if (!store) {
        if (!err.step(10, [] { return RtStatus(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet)); }))
            return;
    } else if (!err.step(20, [&] { return store->readOptions(columns, values); })) {
        return;
    }
    // For a type without columns the names are empty, and LoadValue would raise an error for each
    // of the three fields.
    if (!columns.first().isEmpty())
        LoadValue(ValuesRow(columns, values));
    // Only a row without a choice gets the built-in default: 10000 reads back as 0.01 from
    // BoxLogValue, and 20000 as 2 from BoxValue. An unknown type stays at zero.
    if (!hasOwnChoice()) {
        switch (m_type) {
        case Primary:
        case RelativeStrength:
        case RelativeStrength2:
            m_logValue = BuiltInPercent;
            break;
        case BullishPercentChart:
        case BullishPercentDefault:
            m_boxValue = BuiltInBoxValue;
            break;
        default:
            break;
        }
    }
}

void clsBoxSetting::loadGridList(BoxScaleStore *store)
{
    // The ids and names run in parallel, and the default entry comes first. If there is no store,
    // or the read step answers false, the list holds just this entry and still counts as loaded.
    std::vector<int32_t> ids{DefaultEntry};
    std::vector<QString> names{QString()};
    std::vector<GridPaperRecord> rows;
    ErrorScope err(QStringLiteral("clsBoxSetting.GetGridList"));
    if (store && err.step(10, [&] { return store->readGridPapers(rows); })) {
        for (const GridPaperRecord &row : rows) {
            ids.push_back(row.nGridPaperID);
            names.push_back(row.sName);
        }
    }
    setGridList(std::move(ids), std::move(names));
}

// Both vectors must have the same order, because an index found among the ids is used to look up
// the name.
void clsBoxSetting::setGridList(std::vector<int32_t> ids, std::vector<QString> names)
{
    m_gridPaperIDs = std::move(ids);
    m_gridPaperNames = std::move(names);
    m_gridListLoaded = true;
}

// A box value or percentage comes back as text. A grid paper or default entry comes back as an
// index, which is turned into a name through the chooser or, without one, through the loaded list.
QString clsBoxSetting::Text() const
{
    QString text;
    int index = -1;
    GetTextOrIndex(text, index);
    if (!text.isEmpty())
        return text;
    if (index < 0)
        return {};
    if (m_chooser)
        return m_chooser->itemText(index);
    // Index 0 is the default entry, which has no name in the list.
    return index > 0 && static_cast<size_t>(index) < m_gridPaperNames.size()
        ? m_gridPaperNames[static_cast<size_t>(index)] : QString();
}

bool clsBoxSetting::SetValue(const QString &vsText, bool vbValidate)
{
    int32_t gridPaperID = 0;
    int32_t boxValue = 0;
    int32_t logValue = 0;
    bool isDefault = false;
    bool chartsOwnDefault = false;
    // Parsed into locals so that a refused text leaves the members as they were.
    GetValues(vsText, gridPaperID, boxValue, logValue, isDefault, chartsOwnDefault);
    // Invalid means that the parser recognised nothing at all. A text that stands for a default
    // also gives three zeros, but one of the flags tells it apart.
    if (gridPaperID == 0 && boxValue == 0 && logValue == 0 && !isDefault && !chartsOwnDefault
        && vbValidate) {
        BoxScaleMessages::show({BoxScaleMessages::Icon::Information, invalidSettingTitle(),
                                invalidSettingMessage()});
        return false;
    }
    m_gridPaperID = gridPaperID;
    m_boxValue = boxValue;
    m_logValue = logValue;
    m_chartsOwnDefault = chartsOwnDefault;
    UpdateRecentBoxSettingList();
    return true;
}

// An own box value or percentage answers 0 here without asking the default, so that a default grid
// paper cannot mix with it. BoxValue and BoxLogValue follow the same rule.
int32_t clsBoxSetting::BoxGridPaperID() const
{
    if (hasOwnChoice())
        return m_gridPaperID;
    return m_default ? m_default->BoxGridPaperID() : 0;
}

float clsBoxSetting::BoxValue() const
{
    if (hasOwnChoice())
        return static_cast<float>(m_boxValue / ValueScale);
    return m_default ? m_default->BoxValue() : 0.0f;
}

float clsBoxSetting::BoxLogValue() const
{
    if (hasOwnChoice())
        return static_cast<float>(m_logValue / (ValueScale * 100.0));
    // The extra 100 turns the percentage into a fraction: 1.5 % is stored as 15000 and gives
    // 0.015.
    return m_default ? m_default->BoxLogValue() : 0.0f;
}

void clsBoxSetting::setChartsOwnDefault(bool value)
{
    // A remaining own choice would take precedence over the flag in GetTextOrIndex. ClearData also
    // resets the flag, so the assignment has to come after it.
    if (value)
        ClearData();
    m_chartsOwnDefault = value;
}

QString clsBoxSetting::GetFieldName(int32_t vnField) const
{
    // The rows are not in the order of the type numbers: types 0 and 2 share row 0, type 1 uses
    // row 1, type 3 row 2 and type 4 row 3.
    static const QString columns[4][3] = {
        {BoxColumns::nBoxGridPaperID, BoxColumns::nBoxValue, BoxColumns::nBoxLogValue},
        {BoxColumns::nRSBoxGridPaperID, BoxColumns::nRSBoxValue, BoxColumns::nRSBoxLogValue},
        {BoxColumns::nBPBoxGridPaperID, BoxColumns::nBPBoxValue, BoxColumns::nBPBoxLogValue},
        {BoxColumns::nRS2BoxGridPaperID, BoxColumns::nRS2BoxValue, BoxColumns::nRS2BoxLogValue},
    };
    if (vnField < 0 || vnField > 2)
        return {};
    switch (m_type) {
    case Primary:
    case BullishPercentChart:
        return columns[0][vnField];
    case RelativeStrength:
        return columns[1][vnField];
    case BullishPercentDefault:
        return columns[2][vnField];
    case RelativeStrength2:
        return columns[3][vnField];
    default:
        return {};
    }
}

void clsBoxSetting::GetTextOrIndex(QString &rsText, int &rnIndex) const
{
    rsText.clear();
    rnIndex = -1;
    int32_t key = 0;
    // The key stays 0 for an own box value or percentage, which skips the list search and leads to
    // the text form below.
    if (hasOwnChoice())
        key = m_gridPaperID;
    else
        key = m_chartsOwnDefault ? ChartsOwnDefaultEntry : DefaultEntry;
    if (key != 0) {
        if (m_chooser) {
            const int count = m_chooser->count();
            for (int i = 0; i < count; ++i) {
                if (m_chooser->itemData(i) == key) {
                    rnIndex = i;
                    return;
                }
            }
        } else if (m_gridListLoaded) {
            for (size_t i = 0; i < m_gridPaperIDs.size(); ++i) {
                if (m_gridPaperIDs[i] == key) {
                    rnIndex = static_cast<int>(i);
                    return;
                }
            }
        }
    }
    // Also reached when a grid paper's id is not in the list; both numbers are then 0, and the
    // result is an empty text with index -1.
    if (m_boxValue != 0)
        rsText = formatBoxValue();
    if (m_logValue != 0) {
        // The number is first written with a point and then given the locale's decimal point, so
        // that IsLogValue can read it back: 12500 becomes "1.25%" or "1,25%".
        QString number = QString::number(m_logValue / ValueScale, 'g', 15);
        number.replace(u'.', QLocale().decimalPoint());
        rsText = number + u'%';
    }
}

QString clsBoxSetting::formatBoxValue() const
{
    // Only primary charts show the currency symbol.
    return CorvaneGen::FormatValue(m_boxValue / ValueScale, false, m_type != Primary);
}

// Tries blank text, the chooser's names, the word for default, a percentage and a box value, in
// that order. The first three out values and rbDefault start cleared, and a text that fits nothing
// leaves them so.
void clsBoxSetting::GetValues(const QString &vsText, int32_t &rnBoxGridPaperID, int32_t &rnBoxValue,
                              int32_t &rnBoxLogValue, bool &rbDefault, bool &rbChartsOwnDefault) const
{
    rbDefault = false;
    rnBoxGridPaperID = 0;
    rnBoxValue = 0;
    rnBoxLogValue = 0;
    const QString s = FieldText::trimBlanks(vsText.toUpper()).toString();
    if (s.isEmpty()) {
        rbDefault = true;
    } else {
        // Names come before numbers, so a grid paper called "2" is chosen by that text instead of
        // a box of 2.
        if (m_chooser) {
            const int count = m_chooser->count();
            for (int i = 0; i < count; ++i) {
                if (m_chooser->itemText(i).toUpper() != s)
                    continue;
                const int32_t data = m_chooser->itemData(i);
                if (data == DefaultEntry)
                    rbDefault = true;
                else if (data == ChartsOwnDefaultEntry)
                    rbChartsOwnDefault = true;
                else
                    rnBoxGridPaperID = data;
                // Only a matching grid paper ends the parse here. A matching default entry sets
                // its flag and the tests go on.
                if (rnBoxGridPaperID != 0)
                    return;
            }
        }
        // The word may stand anywhere in the text, so a longer phrase that contains it also
        // selects the default.
        if (s.contains(Language::GetString(593, QStringLiteral("Default")).toUpper())) {
            rbDefault = true;
            return;
        }
        if (IsLogValue(s, rnBoxLogValue))
            return;
        if (IsBoxValue(s, rnBoxValue))
            return;
    }
    // A default setting object cannot stand for a default.
    if (m_defaultObject)
        rbDefault = false;
}

bool clsBoxSetting::IsLogValue(const QString &rsText, int32_t &rnValue)
{
    // Trimmed and upper-cased again because the method is public and static and can receive raw
    // text.
    const QString s = FieldText::trimBlanks(rsText.toUpper()).toString();
    const QString percent = Language::GetString(596, QStringLiteral("PERCENT"));
    QString number;
    // "1.5%" and "1.5 PC" both leave 1.5 and give 15000. The length tests refuse a unit without a
    // number, and text without a unit is no percentage.
    if (s.endsWith(u'%'))
        number = s.chopped(1);
    else if (s.size() > 7 && s.right(7) == percent)
        number = s.chopped(7);
    else if (s.size() > 2 && s.endsWith(QStringLiteral("PC")))
        number = s.chopped(2);
    else
        return false;
    return scaledPositive(number, rnValue);
}

bool clsBoxSetting::IsBoxValue(const QString &rsText, int32_t &rnValue)
{
    const DisplayOptions options = CorvaneGen::displayOptions();
    QString s = FieldText::trimBlanks(rsText.toUpper()).toString();
    // Compared upper-cased too, so that a symbol with letters reads back from the text form.
    const QString symbol = (options.sCurrencySymbol.isEmpty() ? CorvaneGen::gsCurrencySymbol
                                                              : options.sCurrencySymbol).toUpper();
    // The option is text, either "True" or -1, the numeric form of True in Basic.
    const bool prefix = options.bPrefixCurrencySymbol.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
        || options.bPrefixCurrencySymbol == QLatin1String("-1");
    // The symbol goes before the unit is looked for. With "$" as prefix and the English words, "$2
    // POINTS" becomes "2 POINTS", then "2 ", and is stored as 20000.
    if (!symbol.isEmpty()) {
        if (prefix) {
            if (s.startsWith(symbol))
                s = s.mid(symbol.size());
        } else if (s.endsWith(symbol)) {
            s.chop(symbol.size());
        }
    }
    const QString point = Language::GetString(594, QStringLiteral("POINT"));
    const QString points = Language::GetString(595, QStringLiteral("POINTS"));
    if (s.endsWith(u'P'))
        s.chop(1);
    else if (s.size() > 5 && s.right(5) == point)
        s.chop(5);
    else if (s.size() > 6 && s.right(6) == points)
        s.chop(6);
    return scaledPositive(s, rnValue);
}

QString clsBoxSetting::invalidSettingMessage() const
{
    const QString crlf = QStringLiteral("\r\n");
    // Formatted in the user's locale, so that the example shows the decimal separator the parser
    // accepts.
    const QStringList example{QLocale().toString(0.5)};
    QString text = Language::GetString(586, QStringLiteral("The box setting you have entered is invalid. You must enter one of the following:"))
        + crlf + crlf
        + Language::GetString(587, QStringLiteral("1. The name of an existing grid page configuration (as appearing in the drop down list)."))
        + crlf + Language::GetMessage(588, example) + crlf + Language::GetMessage(589, example) + crlf;
    if (!m_defaultObject)
        text += Language::GetString(590, QStringLiteral("4. The default box setting configuration by deleting the contents of this field.")) + crlf + crlf;
    return text;
}

QString clsBoxSetting::invalidSettingTitle()
{
    return Language::GetString(591, QStringLiteral("Invalid Box Setting"));
}

// There is one hook for the whole program: a new one replaces the old, and an empty function
// switches the calls off.
void clsBoxSetting::setRecentListHook(RecentListHook hook)
{
    recentListHook() = std::move(hook);
}

void clsBoxSetting::UpdateRecentBoxSettingList() const
{
    if (const RecentListHook &hook = recentListHook())
        hook(*this);
}
