/*
 * Cuts the text once, in the constructor, so that the tokens stand ready for GetToken;
 * neighbouring separators give empty tokens, so "a,,b" cut at "," makes three.
 */
#include "downloader/engine/CTextTokenizer.h"

CTextTokenizer::CTextTokenizer(const QString &text, const QString &separators, bool dropQuotes)
    : m_bDropQuotes(dropQuotes)
    , m_strSeparators(separators.left(8))
    , m_strText(text)
{
    Split();
}

bool CTextTokenizer::Split()
{
    m_tokens.clear();
    QString current;
    for (const QChar c : m_strText) {
        if (m_strSeparators.contains(c)) {
            m_tokens.append(current);
            current.clear();
        } else if (!(m_bDropQuotes && c == u'"')) {
            current.append(c);
        }
    }
    // What follows the last separator is a token too, so even an empty text counts one.
    m_tokens.append(current);
    return !m_strText.isEmpty();
}

QString CTextTokenizer::GetToken(int i) const
{
    if (i < 1 || i > m_tokens.size())
        return {};
    return m_tokens.at(i - 1);
}
