#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// One price line as the parser gives it. A non-empty error means the line is not to be
// stored; a non-empty warning means it is stored and the warning reported. The ids are the
// language-table messages the texts came from (0 for none).
struct ParsedLine
{
    QString code;
    QString name;
    QDate date;
    QTime time{0, 0};
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    double volume = 0;       // shares: whole values beyond a float's 24 bits stay exact
    QString error;
    QString warning;
    int errorId = 0;
    int warningId = 0;
};
