#pragma once

#include <QString>

// The user's text output format: which columns a quote line holds and in which order, how
// dates, times and numbers are written, the separator, start and end lines and the file-name
// template. Kept in a format file (".cfg") of 42 lines.
class CTextFormat
{
public:
    // The widths and precisions the format's dialog accepts; a file asking for more is clamped.
    static constexpr int MaxSeparatorSpaces = 99;
    static constexpr int MaxDecimals = 15;
    CTextFormat() = default;
    virtual ~CTextFormat() = default;

    bool Load(const QString &path);          // false when the file cannot be opened
    bool Save(const QString &path) const;    // the 42 lines in the same order, CR LF
    // The format a download writes where its format file is missing.
    void SetDefaults();
    // The format the format window shows where neither a format file nor the settings give one:
    // the defaults above, with numbers for the columns they leave off.
    static CTextFormat EditorDefaults();
    QString GetSeparator() const { return m_separator; }
    QString FormatPath() const { return m_formatPath; }

    QString m_strFileName, m_strDate, m_strTime, m_strOpen, m_strHigh, m_strLow, m_strClose, m_strVolume,
        m_strName, m_strSymbol, m_strChars, m_strSpaces, m_strStartLine, m_strEndLine;
    int m_iDelimeter = 0;
    int m_bTime = 0, m_bOpen = 0, m_bHigh = 0, m_bLow = 0, m_bVolume = 0, m_bName = 0, m_bSymbol = 0;
    QString m_strTimeFormat, m_strDateFormat;
    int m_bWriteDigits = 0;
    QString m_strNumberDigits;
    int m_bRemoveZeros = 0, m_bEnclose = 0;
    QString m_strComma = QStringLiteral(".");
    bool m_bCommaSign = false;
    QString m_strCustomText, m_strCustomTextCol;
    bool m_bCustomText = false;
    bool m_bUseHyphens = false;
    int m_bUnAdClose = 0, m_bSplit = 0, m_bDividend = 0;
    QString m_strUnAdClose, m_strSplit, m_strDividend;

    void DeriveSeparator();

private:
    QString m_formatPath;
    QString m_separator;
};
