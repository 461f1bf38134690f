#pragma once

#include "charting/database/DBSchema.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BoxScaleStore;
class BoxSettingChooser;

// A row of Charts or Options as a box setting reads and writes it: columns by name, Null as an
// invalid QVariant. Callers adapt their recordset to it.
class BoxSettingRow
{
public:
    virtual ~BoxSettingRow() = default;
    virtual QVariant value(const QString &column) const = 0;
    virtual void setValue(const QString &column, const QVariant &value) = 0;
};

// Column names of the box settings, as stored in Charts and Options (the schema's own names).
namespace BoxColumns {
inline const QString &nBoxGridPaperID = DBSchema::Charts::nBoxGridPaperID;
inline const QString &nBoxValue = DBSchema::Charts::nBoxValue;
inline const QString &nBoxLogValue = DBSchema::Charts::nBoxLogValue;
inline const QString &nRSBoxGridPaperID = DBSchema::Charts::nRSBoxGridPaperID;
inline const QString &nRSBoxValue = DBSchema::Charts::nRSBoxValue;
inline const QString &nRSBoxLogValue = DBSchema::Charts::nRSBoxLogValue;
inline const QString &nRS2BoxGridPaperID = DBSchema::Charts::nRS2BoxGridPaperID;
inline const QString &nRS2BoxValue = DBSchema::Charts::nRS2BoxValue;
inline const QString &nRS2BoxLogValue = DBSchema::Charts::nRS2BoxLogValue;
inline const QString &nBPBoxGridPaperID = DBSchema::Options::nBPBoxGridPaperID;
inline const QString &nBPBoxValue = DBSchema::Options::nBPBoxValue;
inline const QString &nBPBoxLogValue = DBSchema::Options::nBPBoxLogValue;
} // namespace BoxColumns

// A chart's box-size choice: a grid paper, a fixed box value or a percentage (stored ×10,000 as
// 32-bit integers), or, with all three 0, its default setting (shared between copies) or the
// chart's own default. Owns the text form and its parser.
class clsBoxSetting
{
public:
    // Setting types: the role, which picks the columns and the default.
    enum Type : int32_t {
        Primary = 0,
        RelativeStrength = 1,
        BullishPercentChart = 2,
        BullishPercentDefault = 3,
        RelativeStrength2 = 4,
    };
    enum Field : int32_t { FieldGridPaperID = 0, FieldBoxValue = 1, FieldLogValue = 2 };

    clsBoxSetting() = default;

    // Binds the chooser (not owned; may be nullptr), and makes the default setting object, or,
    // in a default setting object, reads the triple from the Options row.
    void Initialise(int32_t vnType, BoxSettingChooser *scbo, bool vbDefaultObject,
                    bool vbIncludeChartsOwnDefault);
    void InitialiseWithoutInterface(int32_t vnType, bool vbDefaultObject,
                                    bool vbIncludeChartsOwnDefault = false);
    // The same, reading the default through the given store (nullptr: no store) instead of
    // the installed one.
    void InitialiseWithoutInterface(int32_t vnType, bool vbDefaultObject,
                                    bool vbIncludeChartsOwnDefault, BoxScaleStore *store);

    void Clear();
    void ClearData();
    // Raw triple, shared default setting object and type of the other setting.
    void Copy(const clsBoxSetting &poBoxSetting);
    // Raw triple only.
    void CopyData(const clsBoxSetting &poBoxSetting);
    // The triples in force are equal.
    bool Equals(const clsBoxSetting &poBoxSetting) const;

    void GetRawSettings(int32_t &rnBoxGridPaperID, int32_t &rnBoxValue, int32_t &rnBoxLogValue) const;
    // Out values are left alone when neither this object nor a default has a choice.
    void GetRawDefaultedSettings(int32_t &rnBoxGridPaperID, int32_t &rnBoxValue,
                                 int32_t &rnBoxLogValue) const;

    // Reads the setting of this type from the row; false when the handler gave up on an error.
    bool LoadValue(const BoxSettingRow &rs);
    // Writes the three columns of this type (Null for 0) into the row the caller updates.
    bool Save(BoxSettingRow &rs) const;
    // Reads the Options row of the current store, falling back to the built-in default.
    void LoadDefaultValue();

    QString Text() const;
    // Parses and stores the text. With vbValidate an invalid text shows the invalid-setting
    // message and answers false, leaving the setting as it was; without, it stores the default.
    bool SetValue(const QString &vsText, bool vbValidate);

    int32_t BoxGridPaperID() const;
    float BoxValue() const;      // the box value, 2 for a box of 2
    float BoxLogValue() const;   // the percentage as a fraction, 0.01 for 1 %

    int32_t BoxSettingType() const { return m_type; }
    void setBoxSettingType(int32_t type) { m_type = type; }
    bool ChartsOwnDefault() const { return m_chartsOwnDefault; }
    void setChartsOwnDefault(bool value);
    const std::shared_ptr<clsBoxSetting> &DefaultBoxSetting() const { return m_default; }
    bool HandleEvents() const { return m_handleEvents; }
    void setHandleEvents(bool value) { m_handleEvents = value; }
    bool isDefaultObject() const { return m_defaultObject; }
    bool includeChartsOwnDefault() const { return m_includeChartsOwnDefault; }
    BoxSettingChooser *BoundCombo() const { return m_chooser; }
    void setBoundCombo(BoxSettingChooser *chooser) { m_chooser = chooser; }

    // The grid paper list (index 0 the default, -1): filled by the chooser code.
    void setGridList(std::vector<int32_t> ids, std::vector<QString> names);
    bool gridListLoaded() const { return m_gridListLoaded; }

    // The column of this type for field 0, 1 or 2; empty for another type or field.
    QString GetFieldName(int32_t vnField) const;
    void GetTextOrIndex(QString &rsText, int &rnIndex) const;
    // The parser; rbChartsOwnDefault is only ever set, never cleared.
    void GetValues(const QString &vsText, int32_t &rnBoxGridPaperID, int32_t &rnBoxValue,
                   int32_t &rnBoxLogValue, bool &rbDefault, bool &rbChartsOwnDefault) const;
    static bool IsLogValue(const QString &rsText, int32_t &rnValue);
    static bool IsBoxValue(const QString &rsText, int32_t &rnValue);

    // The invalid-setting message that SetValue shows (point 4 only outside default objects).
    QString invalidSettingMessage() const;
    static QString invalidSettingTitle();

    // Called whenever a setting is read or stored, for the recent list of the choosers.
    using RecentListHook = std::function<void(const clsBoxSetting &)>;
    static void setRecentListHook(RecentListHook hook);

private:
    bool hasOwnChoice() const { return m_gridPaperID != 0 || m_boxValue != 0 || m_logValue != 0; }
    void UpdateRecentBoxSettingList() const;
    void initialise(int32_t vnType, BoxSettingChooser *scbo, bool vbDefaultObject,
                    bool vbIncludeChartsOwnDefault, BoxScaleStore *store);
    void loadGridList(BoxScaleStore *store);
    void loadDefaultValue(BoxScaleStore *store);
    QString formatBoxValue() const;

    int32_t m_gridPaperID = 0;
    int32_t m_boxValue = 0;
    int32_t m_logValue = 0;
    bool m_chartsOwnDefault = false;
    int32_t m_type = Primary;
    std::shared_ptr<clsBoxSetting> m_default;
    bool m_defaultObject = false;
    bool m_handleEvents = false;
    bool m_includeChartsOwnDefault = false;
    BoxSettingChooser *m_chooser = nullptr;
    std::vector<int32_t> m_gridPaperIDs;
    std::vector<QString> m_gridPaperNames;
    bool m_gridListLoaded = false;
};
