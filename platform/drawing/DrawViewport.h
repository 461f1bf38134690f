#pragma once

// The scrolling window over a chart surface: its own size and the size and position of the
// scrollable area, all in twips.
struct DrawViewport
{
    double width = 0;
    double height = 0;
    double scrollWidth = 0;
    double scrollHeight = 0;
    double scrollLeft = 0;
    double scrollTop = 0;
};

// A pane that frames a surface: whether it shows, and its inner size in twips.
struct DrawPane
{
    bool visible = true;
    double width = 0;
    double height = 0;
    double innerWidth = 0;
    double innerHeight = 0;
};
