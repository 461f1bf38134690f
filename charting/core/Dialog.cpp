/*
 * Supplies the texts of the notices a user can silence and keeps the flag that silences them. A
 * notice's key picks its texts and also names its settings entry, so DontShowMessageAgain and
 * isSilenced must be given the same key to meet at one value. The flag is stored as text, which
 * isSilenced has to interpret.
 */
#include "charting/core/Dialog.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "platform/settings/SettingsStore.h"

namespace Dialog {

void GetMessage(const QString &key, QString &text, QString &title)
{
    const QString editing = QStringLiteral("When you have completed this update, you must click either the Save or Cancel button appearing at the bottom right hand corner of the window.");
    if (key == QStringView(kEditGridPaper)) {
        text = Language::GetString(489, editing);
        title = Language::GetString(490, QStringLiteral("Updating Grid Paper"));
    } else if (key == QStringView(kImportStartup)) {
        text = Language::GetString(491);
        title = Language::GetString(492, QStringLiteral("Import Data"));
    } else if (key == QStringView(kTickhaul)) {
        text = Language::GetString(1122);
        title = Language::GetString(1119);
    } else if (key == QStringView(kEditFileFormat)) {
        text = Language::GetString(1280, editing);
        title = Language::GetString(1281, QStringLiteral("Updating File Format"));
    }
}

void DontShowMessageAgain(const QString &key)
{
    SettingsStore::corvane().setValue(QString::fromUtf16(kSection), key, QStringLiteral("True"));
}

bool isSilenced(const QString &key)
{
    const QString stored = SettingsStore::corvane().value(QString::fromUtf16(kSection), key);
    if (stored.isEmpty() || stored.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (stored.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    // Numbers count as Booleans too: "-1" gives true and "0" gives false. Text such as "yes" is
    // neither and is reported; the answer to that report is not used, so the result is false
    // whatever it was.
    bool ok = false;
    const double n = stored.toDouble(&ok);
    if (ok)
        return n != 0;
    ErrorScope(QStringLiteral("Dialog.Show")).report(10, RtError::fromNumber(RtErrorNumber::TypeMismatch));
    return false;
}

} // namespace Dialog
