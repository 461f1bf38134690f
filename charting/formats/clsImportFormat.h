#pragma once

#include "charting/formats/ParsedLine.h"
#include "charting/formats/clsFileFormat.h"

#include <QString>

#include <cstdint>

class clsImportFile;

// The read-only format the text-file data source parses its files with: the parser of
// clsFileFormat under the import-only rules (no export extension or custom settings, any
// token holding TIME makes it intraday, M means minutes in a time layout, seconds optional).
class clsImportFormat
{
public:
    clsImportFormat() : m_format(clsFileFormat::Rules::ImportOnly) {}

    void CreateCVNFormat() { m_format.CreateCVNFormat(); }
    void ReadFile(const QString &path) { m_format.ReadFile(path); }
    int32_t HeaderLines() const { return m_format.HeaderLines(); }
    bool IsIntradayData() const { return m_format.IsIntradayData(); }
    bool NewSourceFile(const clsImportFile &file, QString &error)
    {
        return m_format.NewSourceFile(file, error);
    }
    void ParseLineNew(const clsImportFile &file, ParsedLine &line) { m_format.ParseLine(file, line); }
    void parseText(QStringView text, ParsedLine &line) { m_format.parseText(text, line); }
    bool FilenameValueIncludesExtension() const { return m_format.FilenameValueIncludesExtension(); }

    const clsFileFormat &format() const { return m_format; }

private:
    clsFileFormat m_format;
};
