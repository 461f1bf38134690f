#pragma once

#include <QString>
#include <QStringList>

// Splits a text at any of up to eight separator characters into tokens numbered from 1.
class CTextTokenizer
{
public:
    CTextTokenizer(const QString &text, const QString &separators, bool dropQuotes);
    virtual ~CTextTokenizer() = default;

    bool Split();                       // false when there is no text
    QString GetToken(int i) const;      // empty below 1 or above the count
    int GetCount() const { return int(m_tokens.size()); }

private:
    bool m_bDropQuotes;
    QString m_strSeparators;
    QString m_strText;
    QStringList m_tokens;
};
