#pragma once

#include <QString>

// The notices a user can silence: each known by a key, its text and title from the language
// table, silenced for good by a flag in the settings section "Dialogs". The window that shows
// them is charting/core/ui/frmDontShowAgainDialog.
namespace Dialog {

inline constexpr char16_t kSection[] = u"Dialogs";
inline constexpr char16_t kEditGridPaper[] = u"EditGridPaper";
inline constexpr char16_t kImportStartup[] = u"ImportStartup";
inline constexpr char16_t kTickhaul[] = u"Tickhaul";
inline constexpr char16_t kEditFileFormat[] = u"EditFileFormat";

// Sets text and title for a known key (exact case); leaves both as they were for others.
void GetMessage(const QString &key, QString &text, QString &title);
void DontShowMessageAgain(const QString &key);
// True when the user silenced the key; a stored value that is no Boolean is reported and
// reads False.
bool isSilenced(const QString &key);

} // namespace Dialog
