#include "charting/datasources/Variant.h"

#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

Variant Variant::fromQVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return null();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Variant(static_cast<int32_t>(value.toInt()));
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        // A value outside 32 bits becomes a Double: 3000000000 does not fit int32_t, so it is kept
        // as 3000000000.0.
        const qlonglong n = value.toLongLong();
        if (n >= INT32_MIN && n <= INT32_MAX)
            return Variant(static_cast<int32_t>(n));
        return Variant(static_cast<double>(n));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(value.toDouble());
    case QMetaType::QDate:
        return date(OleDate::fromDate(value.toDate()));
    case QMetaType::QDateTime:
        return date(OleDate::fromDateTime(value.toDateTime()));
    default:
        return Variant(value.toString());
    }
}

QVariant Variant::toQVariant() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
        return {};
    case Type::Boolean:
        return QVariant(m_number != 0.0);
    case Type::Long:
        return QVariant(static_cast<int>(m_number));
    case Type::Double:
    case Type::Date:
        // The date tag is lost here: a Date leaves as its plain day number, and fromQVariant would
        // read it back as a Double.
        return QVariant(m_number);
    case Type::String:
        return QVariant(m_text);
    }
    return {};
}

double Variant::toDouble(bool *ok) const
{
    bool good = true;
    double result = 0.0;
    switch (m_type) {
    case Type::Empty:
        break;
    case Type::Null:
        good = false;
        break;
    case Type::Boolean:
        // True is stored as 1 but counts as -1 in arithmetic, as in Visual Basic, so toInt32 of
        // True is -1 too.
        result = m_number != 0.0 ? -1.0 : 0.0;
        break;
    case Type::Long:
    case Type::Double:
    case Type::Date:
        result = m_number;
        break;
    case Type::String: {
        const QString trimmed = m_text.trimmed();
        result = trimmed.toDouble(&good);
        if (!good)
            result = 0.0;
        break;
    }
    }
    if (ok)
        *ok = good;
    return result;
}

int32_t Variant::toInt32(bool *ok) const
{
    bool good = true;
    const double value = toDouble(&good);
    std::optional<int32_t> converted;
    if (good)
        converted = VbNumbers::toInt32(value);
    if (ok)
        *ok = converted.has_value();
    return converted.value_or(0);
}

bool Variant::toBool(bool *ok) const
{
    if (m_type == Type::String) {
        const QString t = m_text.trimmed();
        if (t.compare(u"True", Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return true;
        }
        if (t.compare(u"False", Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return false;
        }
    }
    return toDouble(ok) != 0.0;
}

QString Variant::toString() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
        return {};
    case Type::Boolean:
        return m_number != 0.0 ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Long:
        return QString::number(static_cast<int32_t>(m_number));
    case Type::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads "0.3".
        return QString::number(m_number, 'g', 15);
    case Type::Date: {
        const QDateTime dt = OleDate::toDateTime(m_number);
        // Midnight counts as no time of day, so such a value shows the date alone.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(Qt::ISODate);
        return dt.toString(Qt::ISODate);
    }
    case Type::String:
        return m_text;
    }
    return {};
}

double Variant::toDate(bool *ok) const
{
    if (m_type == Type::String) {
        // ISO text is tried first; text that is no ISO date may still be a day number, so "45000"
        // answers 45000.
        const QDateTime dt = QDateTime::fromString(m_text.trimmed(), Qt::ISODate);
        if (dt.isValid()) {
            if (ok)
                *ok = true;
            return OleDate::fromDateTime(dt);
        }
        const QDate d = QDate::fromString(m_text.trimmed(), Qt::ISODate);
        if (d.isValid()) {
            if (ok)
                *ok = true;
            return OleDate::fromDate(d);
        }
    }
    return toDouble(ok);
}

bool Variant::operator==(const Variant &other) const
{
    // No conversion takes place: Long 1 differs from Double 1.0. Two Nulls are equal here, unlike
    // in SQL, while a NaN Double differs even from itself.
    if (m_type != other.m_type)
        return false;
    if (m_type == Type::String)
        return m_text == other.m_text;
    return m_number == other.m_number;
}
