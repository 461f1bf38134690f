#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

// The colour dialog the small chart dialogs open from their Change buttons: it starts on the
// given colour (0x00BBGGRR) and answers the chosen one, or nothing when the user cancels.
namespace ColourDialog {

using Chooser = std::function<std::optional<int32_t>(QWidget *parent, int32_t colour)>;
// Tests put a stand-in in place of the dialog; an empty chooser brings the dialog back.
void setChooser(Chooser chooser);
std::optional<int32_t> choose(QWidget *parent, int32_t colour);

} // namespace ColourDialog
