#pragma once

#include <QFrame>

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

// The colour swatch of the small chart dialogs: it shows one colour, and choose() opens the
// colour dialog on it, keeping the colour when the user cancels.
class ColourSwatch : public QFrame
{
public:
    explicit ColourSwatch(QWidget *parent);
    int32_t colour() const { return m_colour; }
    void setColour(int32_t colour);
    void choose();

private:
    int32_t m_colour = 0;
};
