/*
 * Reads, writes and presets the settings of a text output format, one value per line at a fixed
 * line number. Load and Save must agree on that numbering, so a field has to be added or moved in
 * both. The separator is not stored in the file: DeriveSeparator works it out from the delimiter
 * kind, the blank count and the character text, and Load and SetDefaults call it once those are
 * set. Code that changes these three fields directly has to call it again before GetSeparator.
 */
#include "downloader/quotefiles/CTextFormat.h"

#include "downloader/quotefiles/TextFileNaming.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/runtime/AnsiText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

using TextHelpers::TextToInt;

bool CTextFormat::Load(const QString &path)
{
    // Cleared before the open, so after a failed load the separator is empty while the other
    // fields keep their earlier values.
    m_separator.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_formatPath = path;
    QStringList lines = AnsiText::decode(file.readAll()).split(u'\n');
    // Splitting at LF leaves the CR of a CR LF pair behind; dropping it lets files with either
    // line ending load.
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Numbers count from 1, and a line past the end reads as empty, so a shorter file still loads.
    auto line = [&lines](int n) { return n - 1 < lines.size() ? lines.at(n - 1) : QString(); };
    m_strDate = line(1);
    m_strTime = line(2);
    m_strOpen = line(3);
    m_strHigh = line(4);
    m_strLow = line(5);
    m_strClose = line(6);
    m_strVolume = line(7);
    m_strName = line(9);
    m_strSymbol = line(10);
    m_bTime = TextToInt(line(11));
    m_bOpen = TextToInt(line(12));
    m_bHigh = TextToInt(line(13));
    m_bLow = TextToInt(line(14));
    m_bVolume = TextToInt(line(15));
    m_bName = TextToInt(line(17));
    m_bSymbol = TextToInt(line(18));
    m_strTimeFormat = line(19);
    m_strDateFormat = line(20);
    m_strChars = line(21);
    m_iDelimeter = TextToInt(line(22));
    m_strSpaces = line(23);
    m_strFileName = line(24);
    if (m_strFileName.startsWith(u'\\'))
        m_strFileName.remove(0, 1);
    m_bWriteDigits = TextToInt(line(25));
    m_strNumberDigits = line(26);
    m_bRemoveZeros = TextToInt(line(27));
    m_bEnclose = TextToInt(line(28));
    m_strStartLine = line(29);
    m_strEndLine = line(30);
    // The bool flags are on only for exactly 1, while the int flags keep whatever number the line
    // holds.
    m_bCommaSign = TextToInt(line(31)) == 1;
    m_strComma = line(32);
    m_strCustomText = line(33);
    m_strCustomTextCol = line(34);
    m_bCustomText = TextToInt(line(35)) == 1;
    m_bUseHyphens = TextToInt(line(36)) == 1;
    m_bUnAdClose = TextToInt(line(37));
    m_bSplit = TextToInt(line(38));
    m_bDividend = TextToInt(line(39));
    m_strUnAdClose = line(40);
    m_strSplit = line(41);
    m_strDividend = line(42);
    DeriveSeparator();
    return true;
}

bool CTextFormat::Save(const QString &path) const
{
    const QString n = QString();
    const QStringList lines = {
        m_strDate, m_strTime, m_strOpen, m_strHigh, m_strLow, m_strClose, m_strVolume, n, m_strName, m_strSymbol,
        QString::number(m_bTime), QString::number(m_bOpen), QString::number(m_bHigh), QString::number(m_bLow),
        QString::number(m_bVolume), n, QString::number(m_bName), QString::number(m_bSymbol), m_strTimeFormat,
        m_strDateFormat, m_strChars, QString::number(m_iDelimeter), m_strSpaces, m_strFileName,
        QString::number(m_bWriteDigits), m_strNumberDigits, QString::number(m_bRemoveZeros),
        QString::number(m_bEnclose), m_strStartLine, m_strEndLine, QString::number(m_bCommaSign ? 1 : 0), m_strComma,
        m_strCustomText, m_strCustomTextCol, QString::number(m_bCustomText ? 1 : 0),
        QString::number(m_bUseHyphens ? 1 : 0), QString::number(m_bUnAdClose), QString::number(m_bSplit),
        QString::number(m_bDividend), m_strUnAdClose, m_strSplit, m_strDividend,
    };
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    const QByteArray bytes = AnsiText::encodeFile(text);
    // QSaveFile replaces the target only in commit, which also reports an earlier failed write;
    // until then an existing format file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

// Fields not named here, such as m_bTime, keep what they had, so the result is the full default
// only on a fresh object, as in EditorDefaults.
void CTextFormat::SetDefaults()
{
    m_strDate = QStringLiteral("1");
    m_strOpen = QStringLiteral("2");
    m_strHigh = QStringLiteral("3");
    m_strLow = QStringLiteral("4");
    m_strClose = QStringLiteral("5");
    m_strVolume = QStringLiteral("6");
    m_bOpen = m_bHigh = m_bLow = m_bVolume = 1;
    m_strTimeFormat = QStringLiteral("HH:MM");
    m_strDateFormat = QStringLiteral("YYYYMMDD");
    m_strChars = QStringLiteral(",");
    // Kind 1 with a count of 1 makes the separator one blank; the comma above serves only kind 2.
    m_iDelimeter = 1;
    m_strSpaces = QStringLiteral("1");
    // Named as the format window's file-name options start.
    m_strFileName = TextFileNaming().Template();
    m_bWriteDigits = 0;
    m_strNumberDigits = QStringLiteral("2");
    m_bUseHyphens = false;
    DeriveSeparator();
}

CTextFormat CTextFormat::EditorDefaults()
{
    // The window first shows what a download writes without a format file, so a format kept as
    // shown is the one the files already have; only the columns that are off, which nothing
    // writes, get numbers to start from.
    CTextFormat f;
    f.SetDefaults();
    f.m_strTime = QStringLiteral("9");
    f.m_strName = QStringLiteral("9");
    f.m_strSymbol = QStringLiteral("10");
    f.m_strCustomText = QStringLiteral("enter your text here");
    f.m_strCustomTextCol = QStringLiteral("11");
    f.m_strUnAdClose = QStringLiteral("11");
    f.m_strSplit = QStringLiteral("12");
    f.m_strDividend = QStringLiteral("13");
    return f;
}

void CTextFormat::DeriveSeparator()
{
    switch (m_iDelimeter) {
    case 0: m_separator = QStringLiteral("\t"); break;
    // The count is held between 0 and 99: 150 gives 99 blanks, a negative count none.
    case 1: m_separator = QString(qBound(0, TextToInt(m_strSpaces), MaxSeparatorSpaces), u' '); break;
    case 2: m_separator = m_strChars; break;
    default: m_separator.clear(); break;
    }
}
