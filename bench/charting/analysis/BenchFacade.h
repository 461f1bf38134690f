#pragma once

#include "charting/datasources/CVNDatabase.h"

#include <QString>
#include <QTemporaryDir>

// The data facade over a benchmark database, built first when it is not there yet, with the
// box scales read from it and settings kept out of the user's own.
class BenchFacade
{
public:
    BenchFacade(const QString &path, void (*build)(const QString &path));

    QTemporaryDir settings;
    CVNDatabase facade;
};
