/*
 * Stores the recent box settings as numbered items plus a total in one section of the per-user
 * settings. An update reads the list, puts the text at the front in memory and writes the items
 * back in one call, unless the text is already first.
 */
#include "charting/chart/ui/BoxSettingRecentList.h"

#include "charting/chart/clsBoxSetting.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>

namespace BoxSettingRecentList {

namespace {
QString section()
{
    return QString::fromUtf16(kSection);
}
QString itemKey(int i)
{
    return QString::fromUtf16(kItem) + QString::number(i);
}
} // namespace

QStringList GetRecentBoxSettingList(bool vbSorted)
{
    const SettingsStore store = SettingsStore::corvane();
    bool ok = false;
    // A missing or unreadable total leaves ok false, and the list comes back empty.
    const int n = store.value(section(), QString::fromUtf16(kTotalItems)).trimmed().toInt(&ok);
    QStringList list;
    for (int i = 1; ok && i <= n; ++i) {
        const QString text = store.value(section(), itemKey(i));
        if (!text.isEmpty())
            list << text;
    }
    if (vbSorted)
        std::sort(list.begin(), list.end());   // binary comparison of the characters
    return list;
}

bool UpdateRecentBoxSettingList(const clsBoxSetting &setting, QString *addedText)
{
    int32_t gridPaperID = 0;
    int32_t boxValue = 0;
    int32_t logValue = 0;
    setting.GetRawSettings(gridPaperID, boxValue, logValue);
    if (gridPaperID != 0 || (boxValue == 0 && logValue == 0))
        return false;
    QStringList list = GetRecentBoxSettingList(false);
    QString text;
    int index = -1;
    setting.GetTextOrIndex(text, index);
    if (text.isEmpty())
        return false;
    const qsizetype found = list.indexOf(text);
    // Already the latest: a run over many charts of one setting writes nothing.
    if (found == 0)
        return false;
    int n = 0;
    if (found < 0) {
        // A full list stays at 20: the new text makes 21 in memory, and the oldest one is not
        // written back.
        n = std::min(static_cast<int>(list.size()) + 1, MaxItems);
    } else {
        // With A, B, C stored, using C again writes C, A, B under the same total of 3.
        n = static_cast<int>(list.size());
        list.removeAt(found);
    }
    list.prepend(text);
    QList<std::pair<QString, QString>> values;
    if (found < 0)
        values.emplace_back(QString::fromUtf16(kTotalItems), QString::number(n));
    for (int i = 1; i <= n; ++i)
        values.emplace_back(itemKey(i), list.at(i - 1));
    SettingsStore::corvane().setValues(section(), values);
    if (found < 0 && addedText)
        *addedText = text;
    return found < 0;
}

} // namespace BoxSettingRecentList
