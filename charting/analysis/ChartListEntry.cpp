/*
 * Copies a cursor's current record into packed arrays and rebuilds single fields from them on
 * request. The constructor and data() depend on each other: texts are appended in field order
 * without separators, and data() finds one again by adding up the lengths before it.
 */
#include "charting/analysis/ChartListEntry.h"

ChartListEntry::ChartListEntry(IRSChart &cursor)
    : m_source(cursor.DirectDataSource()), m_status(cursor.GetStatus()),
      m_recordCount(cursor.RecordCount()), m_hard(cursor.IsHardRecord())
{
    for (size_t field = 0; field < FieldCount; ++field) {
        const Variant value = cursor.GetData(int32_t(field));
        m_types[field] = value.type();
        if (value.type() == Variant::Type::String) {
            const QString text = value.toString();
            m_texts += text;
            // The length takes the number's place, as it is the only record of where this text
            // ends.
            m_numbers[field] = double(text.size());
        } else if (value.isNumeric()) {
            m_numbers[field] = value.toDouble();   // a Boolean true gives -1
        }
    }
    m_texts.squeeze();
}

Variant ChartListEntry::data(int32_t field) const
{
    if (field < 0 || size_t(field) >= FieldCount)
        return {};
    const size_t f = size_t(field);
    const double number = m_numbers[f];
    switch (m_types[f]) {
    case Variant::Type::Empty:
        return {};
    case Variant::Type::Null:
        return Variant::null();
    case Variant::Type::Boolean:
        return Variant(number != 0.0);
    case Variant::Type::Long:
        return Variant(int32_t(number));
    case Variant::Type::Double:
        return Variant(number);
    case Variant::Type::Date:
        return Variant::date(number);
    case Variant::Type::String: {
        // With texts of 3 and 5 characters in fields 1 and 2 and a number in field 0, field 2
        // starts at 3.
        qsizetype start = 0;
        for (size_t before = 0; before < f; ++before) {
            if (m_types[before] == Variant::Type::String)
                start += qsizetype(m_numbers[before]);
        }
        return Variant(m_texts.mid(start, qsizetype(number)));
    }
    }
    return {};
}
