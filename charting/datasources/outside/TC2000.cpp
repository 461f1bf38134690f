/*
 * Turns a list-type number into its text from the language table, with an English default.
 */
#include "charting/datasources/outside/TC2000.h"

#include "charting/core/Language.h"

namespace TC2000 {

QString GetTC2000TypeString(int32_t typeId)
{
    static const char16_t *const texts[] = {u"global", u"scans",        u"hard drive", u"notes",      u"sub",
                                            u"main",   u"worden group", u"manual",     u"worden list"};
    constexpr int32_t FirstTextId = 1003;
    if (typeId < 0 || typeId > 8)
        return {};
    // Ids and defaults run in step: type 2 gives id 1005 and "hard drive".
    return Language::GetString(FirstTextId + typeId, QString::fromUtf16(texts[typeId]));
}

} // namespace TC2000
