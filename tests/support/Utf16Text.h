#pragma once

#include <QString>

// u"…" literals as QString, for tests that build many short texts.
inline QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}
