#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// How large a multi-line text box must be to show all of its text in its own font, alignment
// and border, in the units of its container; the note display and the chart's information
// popup size their boxes from it. The text itself is measured by the caller's measurer (the
// drawing's font metrics), which wraps the text into the given rectangle as the platform's
// text drawing does and answers the rectangle the text needs, in pixels.
namespace TextBoxAutoSize {

// Text format flags of the measurement.
inline constexpr uint32_t DT_CENTER = 0x1;
inline constexpr uint32_t DT_RIGHT = 0x2;
inline constexpr uint32_t DT_WORDBREAK = 0x10;
inline constexpr uint32_t DT_EXPANDTABS = 0x40;
inline constexpr uint32_t DT_CALCRECT = 0x400;
inline constexpr uint32_t DT_NOPREFIX = 0x800;
inline constexpr uint32_t DT_EDITCONTROL = 0x2000;
inline constexpr uint32_t DT_RTLREADING = 0x20000;

// Width, then height; (0, 0) when the measuring failed.
struct TextBoxSize
{
    int32_t Width = 0;
    int32_t Height = 0;
    friend bool operator==(const TextBoxSize &, const TextBoxSize &) = default;
};

// What the measuring reads of a text box. Rectangles in pixels; nullopt when the platform
// could not give one.
struct TextBox
{
    std::optional<QRect> clientRect;   // left and top 0
    std::optional<QRect> windowRect;
    bool hasFont = true;               // the font gave a handle
    QString text;
    int32_t alignment = 0;             // 0 left, 1 right, 2 centred
    bool rightToLeft = false;
    int32_t borderStyle = 0;           // 1 fixed single
    QString containerType;             // "Form", "PictureBox", or another kind
    // Container scale units per pixel (a form or picture box); the screen's twips per pixel
    // for any other container.
    double containerUnitsPerPixelX = 15;
    double containerUnitsPerPixelY = 15;
    double screenTwipsPerPixelX = 15;
    double screenTwipsPerPixelY = 15;
};

// Measures the text into the rectangle with the flags; answers the text height and leaves the
// rectangle as large as the wrapped text needs; nullopt on a failure.
using Measurer = std::function<std::optional<int32_t>(const QString &text, QRect &rect, uint32_t flags)>;

// The flags the text box measures with.
uint32_t FormatFlags(const TextBox &box);
TextBoxSize GetTextBoxSize(const TextBox &box, const Measurer &measure);

} // namespace TextBoxAutoSize
