#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

// The tagged value that the data-source cursors exchange through GetData and SetData: Empty
// (never set, also a missing optional argument), Null (a database Null) or one typed value.
// Dates are day numbers counted from 1899-12-30, the fraction being the time of day.
class Variant
{
public:
    enum class Type : uint8_t { Empty, Null, Boolean, Long, Double, Date, String };

    Variant() = default;
    Variant(bool value) : m_type(Type::Boolean), m_number(value ? 1.0 : 0.0) {}
    Variant(int32_t value) : m_type(Type::Long), m_number(value) {}
    Variant(double value) : m_type(Type::Double), m_number(value) {}
    Variant(const QString &value) : m_type(Type::String), m_text(value) {}
    Variant(const char16_t *value) : m_type(Type::String), m_text(QString::fromUtf16(value)) {}
    Variant(const char *) = delete;   // would silently become a Boolean

    static Variant null() { return Variant(Type::Null); }
    static Variant date(double dayNumber)
    {
        Variant v(Type::Date);
        v.m_number = dayNumber;
        return v;
    }
    // A double that may stand for Null: NaN gives Null, as the typed bars keep it.
    static Variant fromNullable(double value) { return value == value ? Variant(value) : null(); }
    static Variant dateFromNullable(double dayNumber)
    {
        return dayNumber == dayNumber ? date(dayNumber) : null();
    }
    // From and to the values the database layer answers: an invalid QVariant is Null there.
    static Variant fromQVariant(const QVariant &value);
    QVariant toQVariant() const;

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isNull() const { return m_type == Type::Null; }
    // Empty or Null: no value to work with.
    bool isMissing() const { return m_type == Type::Empty || m_type == Type::Null; }
    bool isNumeric() const
    {
        return m_type == Type::Boolean || m_type == Type::Long || m_type == Type::Double
            || m_type == Type::Date;
    }

    // Conversions by the program's Variant rules; ok (when given) is false where they raise
    // a type mismatch (Null, or a text that is no number). Empty converts to 0 and "".
    double toDouble(bool *ok = nullptr) const;
    int32_t toInt32(bool *ok = nullptr) const;   // half to even; false on overflow too
    bool toBool(bool *ok = nullptr) const;
    QString toString() const;
    double toDate(bool *ok = nullptr) const;     // day number

    bool operator==(const Variant &other) const;
    bool operator!=(const Variant &other) const { return !(*this == other); }

private:
    explicit Variant(Type type) : m_type(type) {}

    Type m_type = Type::Empty;
    double m_number = 0.0;
    QString m_text;
};
