#pragma once

#include <QString>

#include <cstdint>

// A printed chart page as the notes draw on it, in surface units of the screen's chart; the
// drawing's chart page implements it.
class INotePage
{
public:
    virtual ~INotePage() = default;
    // White box with the CR-separated text; false when it falls outside the page.
    virtual bool DrawNote(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const QString &text) = 0;
    // The part of the chart the page shows, left to right.
    virtual int32_t LeftEdge() const = 0;
    virtual int32_t RightEdge() const = 0;
    virtual void DrawRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t brushStyle) = 0;
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t width,
                          int32_t penStyle) = 0;
};
