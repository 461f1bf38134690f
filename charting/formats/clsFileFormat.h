#pragma once

#include "charting/formats/FieldText.h"
#include "charting/formats/FormatKeys.h"
#include "charting/formats/LinePrinter.h"
#include "charting/formats/ParsedLine.h"
#include "charting/formats/PrintBar.h"
#include "charting/formats/clsCustomSetting.h"
#include "platform/runtime/RtError.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class QIODevice;
class clsImportFile;

// One text layout of price lines: a definition file (DEF) or the built-in comma-separated
// format (CVD). It reads and writes its definition file, parses data lines into price records
// and prints price records as lines.
class clsFileFormat
{
public:
    // The import-only view reads definitions and times slightly differently.
    enum class Rules { Full, ImportOnly };

    explicit clsFileFormat(Rules rules = Rules::Full);

    // Properties.
    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString Path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    QString Columns() const { return m_columns.join(u','); }
    void setColumns(const QString &columns);
    QStringList columnTokens() const { return m_columns; }
    QString Separator() const;                                 // its word form
    void setSeparator(const QString &separator);
    // The ranges the editor accepts; a definition file outside them is refused with its error.
    static constexpr int32_t MaxHeaderLines = 1000;
    static constexpr int32_t MaxVolumeUnits = 1000000000;
    static bool ValidHeaderLines(int32_t lines) { return lines >= 0 && lines <= MaxHeaderLines; }
    static bool ValidVolumeUnits(int32_t units) { return units >= 1 && units <= MaxVolumeUnits; }
    int32_t HeaderLines() const { return m_headerLines; }
    void setHeaderLines(int32_t lines) { m_headerLines = lines; }
    bool AmountInCents() const { return m_amountDivisor == 100.0f; }
    void setAmountInCents(bool cents);
    float amountDivisor() const { return m_amountDivisor; }
    QString FilenameContains() const { return m_filenameContains; }
    void setFilenameContains(const QString &contains) { m_filenameContains = contains; }
    QString DateFormat() const { return m_dateFormat; }
    void setDateFormat(const QString &format);
    QString altDateFormat() const { return m_altDateFormat; }
    QString TimeFormat() const { return m_timeFormat; }
    void setTimeFormat(const QString &format) { m_timeFormat = format; }
    int32_t VolumeUnits() const { return m_volumeUnits; }
    void setVolumeUnits(int32_t units) { m_volumeUnits = units; }
    QString DecimalSeparator() const { return m_decimalChar; }
    void setDecimalSeparator(const QString &decimal);
    QString FilenameExtension() const { return m_filenameExtension; }
    void setFilenameExtension(const QString &extension) { m_filenameExtension = extension; }
    const QList<clsCustomSetting> &CustomSettings() const { return m_customSettings; }
    int32_t yearOffset() const { return m_yearOffset; }
    bool errorIfIncompleteLine() const { return m_errorIfIncompleteLine; }
    bool combineNameAndCode() const { return m_combineNameAndCode; }

    bool IsCVNFormat() const { return m_isCVNFormat; }
    bool IsIntradayData() const;
    QString LastCustomSettingName() const;
    QString LastCustomSettingValue() const;
    void SaveCustomSetting(const QString &name, const QString &value);

    // Writes every key to the definition file at Path(), the rest of the file kept. False when
    // the file could not be written (read-only, folder missing): lastError() says why.
    bool Save();
    const RtError &lastError() const { return m_lastError; }

    // Fills the whole object from a definition file; a missing file reads as all keys empty.
    void ReadFile(const QString &path);
    void CreateCVNFormat();
    QString FileName() const;
    bool FilenameValueIncludesExtension() const { return m_filenameValueIncludesExtension; }

    // The parser. NewSourceFile takes the code or date from the data file's name.
    bool NewSourceFile(const clsImportFile &file, QString &error);
    void ParseLine(const clsImportFile &file, ParsedLine &line);
    void ParseLineNew(const clsImportFile &file, ParsedLine &line) { ParseLine(file, line); }
    void parseText(QStringView text, ParsedLine &line);

    // The printer: ANSI text with CR LF. False when writing failed or the handler said abort.
    bool PrintHeader(QIODevice &out);
    bool PrintLine(QIODevice &out, const PrintBar &bar, const IndexChartTest &isIndex);
    // The same into a buffer, for writers that batch their output.
    QByteArray headerText();
    bool appendLine(QByteArray &out, const PrintBar &bar, const IndexChartTest &isIndex);

private:
    using Column = FormatKeys::ColumnToken;

    void reset();
    void SetCustomSettings();
    void columnsChanged();
    QDate DoDate(QStringView field, bool &bad);
    QDate GetDate(QStringView text);
    QDate GetDateValue(QStringView text, const FieldText::CompiledLayout &layout) const;
    // The compiled form of a layout, made again only when the layout text changed.
    const FieldText::CompiledLayout &compiledLayout(const QString &layout,
                                                    FieldText::CompiledLayout &cache,
                                                    bool time) const;
    QTime GetTime(QStringView text, bool &failed) const;
    bool GetValue(QStringView field, float &value, ParsedLine &line, int column);
    bool readNumber(QStringView field, double &value) const;
    void assignText(QString &target, QStringView field) const;
    void setParseMessage(ParsedLine &line, bool warning, int id, const QStringList &values) const;
    LinePrinter &printer();

    Rules m_rules;
    QString m_path;
    QString m_name;
    QStringList m_columns;
    QList<Column> m_columnKinds;
    QString m_separator;
    bool m_collapseSeparators = false;
    int32_t m_headerLines = 0;
    QString m_filenameContains;
    QString m_dateFormat;
    int32_t m_yearOffset = 0;
    float m_amountDivisor = 0;
    float m_formatDivisor = 0;
    bool m_isCVNFormat = false;
    QString m_altDateFormat;
    QDate m_fileDate;
    QString m_fileCode;
    int32_t m_volumeUnits = 0;
    bool m_errorIfIncompleteLine = false;
    QString m_timeFormat;
    bool m_filenameValueIncludesExtension = false;
    QString m_filenameExtension;
    bool m_combineNameAndCode = false;
    QString m_decimalChar;
    QString m_localeDecimal;
    QList<clsCustomSetting> m_customSettings;

    RtError m_lastError;
    FieldText::NumberSymbols m_numbers;
    QString m_scratch;           // reused: a field without its quotes, a line with tabs as blanks
    QString m_lineScratch;
    mutable FieldText::CompiledLayout m_dateLayout;
    mutable FieldText::CompiledLayout m_altDateLayout;
    mutable FieldText::CompiledLayout m_timeLayout;
    int m_currentYear = 0;
    LinePrinter m_printer;
    bool m_printerReady = false;
};
