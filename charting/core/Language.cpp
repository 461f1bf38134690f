#include "charting/core/Language.h"

// Interim table: answers the defaults until the table file is read.
namespace Language {

bool InitialiseLanguage(const QString &, QString &languageCode)
{
    if (languageCode.isEmpty())
        languageCode = QStringLiteral("0409");
    return true;
}

QString GetString(int, const QString &defaultText)
{
    return defaultText.isEmpty() ? QStringLiteral("Unknown") : defaultText;
}

QString GetMessage(int, const QStringList &)
{
    return {};
}

int GetLanguageIndex()
{
    return 1;
}

QString ConvertToVBString(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? QString() : text.left(nul);
}

} // namespace Language
