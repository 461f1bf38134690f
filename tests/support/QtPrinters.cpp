/*
 * Turns Qt values into short readable text on GoogleTest's stream, with the list printer reusing
 * the string one.
 */
#include "tests/support/QtPrinters.h"

#include <ostream>

void PrintTo(const QString &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}

// Hex keeps unprintable bytes visible: the two bytes of "A\n" give QByteArray("41 0a").
void PrintTo(const QByteArray &value, std::ostream *os)
{
    *os << "QByteArray(\"" << value.toHex(' ').toStdString() << "\")";
}

void PrintTo(const QStringList &value, std::ostream *os)
{
    *os << '{';
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (i)
            *os << ", ";
        PrintTo(value.at(i), os);
    }
    *os << '}';
}

void PrintTo(const QDate &value, std::ostream *os)
{
    *os << value.toString(Qt::ISODate).toStdString();
}

void PrintTo(const QTime &value, std::ostream *os)
{
    *os << value.toString(Qt::ISODateWithMs).toStdString();
}

void PrintTo(const QDateTime &value, std::ostream *os)
{
    *os << value.toString(Qt::ISODateWithMs).toStdString();
}

// The type name separates equal texts: int 1 gives QVariant(int, 1), a string QVariant(QString,
// 1).
void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << "QVariant(" << value.typeName() << ", " << value.toString().toStdString() << ')';
}
