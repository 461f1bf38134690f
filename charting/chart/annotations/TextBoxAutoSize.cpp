/*
 * Works out how large a text box must be to show its whole text. GetTextBoxSize takes the border
 * from the two rectangles, lets the caller's measurer wrap the text with the flags of FormatFlags,
 * then adds the border and scales pixels to container units. A missing rectangle, font, measurer
 * or height, or a result beyond 32 bits, gives (0, 0).
 */
#include "charting/chart/annotations/TextBoxAutoSize.h"

#include <cmath>
#include <limits>

namespace TextBoxAutoSize {

uint32_t FormatFlags(const TextBox &box)
{
    uint32_t flags = DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK;
    if (box.alignment == 1)
        flags |= DT_RIGHT;
    else if (box.alignment == 2)
        flags |= DT_CENTER;
    if (box.rightToLeft)
        flags |= DT_RTLREADING;
    return flags;
}

namespace {

// Halves to the even neighbour; nullopt beyond a 32-bit integer.
std::optional<int32_t> toLong(double value)
{
    const double rounded = std::nearbyint(value);
    // The range test has to come before the cast, because converting a double outside the target
    // range is undefined in C++.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<int32_t>::min()
        || rounded > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

} // namespace

TextBoxSize GetTextBoxSize(const TextBox &box, const Measurer &measure)
{
    if (!box.clientRect || !box.windowRect)
        return {};
    const QRect &client = *box.clientRect;
    const QRect &window = *box.windowRect;
    // QRect's right() is one short of the platform's exclusive right edge.
    const int32_t clientRight = client.x() + client.width();
    const int32_t clientBottom = client.y() + client.height();
    // Both edges together: a window 104 wide around a client area 100 wide gives 4.
    const int32_t borderX = window.width() - clientRight;
    const int32_t borderY = window.height() - clientBottom;
    if (!box.hasFont || !measure)
        return {};

    // The text wraps one pixel narrower than the client area. The measurer changes rect, so the
    // width is read back from it afterwards.
    QRect rect(client.x(), client.y(), client.width() - 1, client.height());
    const std::optional<int32_t> height = measure(box.text, rect, FormatFlags(box));
    if (!height)
        return {};
    double width = rect.width() + borderX;
    double total = *height + borderY;
    if (box.borderStyle == 1) {
        width += 2;
        total += 2;
    }
    const bool ownScale = box.containerType == QStringLiteral("Form") || box.containerType == QStringLiteral("PictureBox");
    const double factorX = ownScale ? box.containerUnitsPerPixelX : box.screenTwipsPerPixelX;
    const double factorY = ownScale ? box.containerUnitsPerPixelY : box.screenTwipsPerPixelY;
    const std::optional<int32_t> w = toLong(factorX * width);
    const std::optional<int32_t> h = toLong(factorY * total);
    if (!w || !h)
        return {};
    return {*w, *h};
}

} // namespace TextBoxAutoSize
