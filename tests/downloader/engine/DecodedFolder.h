#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <string>

// The files below a folder as readable records, by path relative to the folder: MetaStock index
// records (MASTER, EMASTER, XMASTER) with their fields decoded and their bytes in hex, price
// records of the data files as numbers, every other file as its lines. Two folders compared this
// way name the file and the record where they part.
using DecodedFolder = QMap<QString, QStringList>;

DecodedFolder DecodeFolder(const QString &root);

// Kept as sections: "== <file>" and then one record a line.
DecodedFolder ParseDecodedFolder(const QString &text);

// Each difference as "<file> record <n>: expected <...>, found <...>" (files missing or extra
// too); empty when the two are alike. At most `limit` records a file are listed.
std::string DescribeDifferences(const DecodedFolder &expected, const DecodedFolder &found, int limit = 5);
