#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

// Builds a small workbook in the old binary spreadsheet format (a BIFF8 stream inside a
// compound document) with one sheet of text and number cells, so tests need no stored binary.
QByteArray makeXlsWorkbook(const QList<QList<QVariant>> &rows);
