#pragma once

#include "charting/app/MenuItems.h"

#include <cstdint>

// What the main window asks of the windows it hands refresh messages and commands to. A window
// without this interface is passed over by the refresh walk.
class IChildForm
{
public:
    virtual ~IChildForm() = default;
    // True when the window did not rebuild its view now and postponed the refresh; a forced
    // call asks it to rebuild at once.
    virtual bool RefreshForm(int32_t message, bool force)
    {
        (void)message;
        (void)force;
        return false;
    }
    // The windows that keep menu states of their own are known to the main window by their
    // class (frmMDI::keepsOwnMenu); the commands reach a window through this member.
    virtual void MenuClicked(int32_t menuItem) { (void)menuItem; }
};

// The refresh message codes.
namespace RefreshMessage {
inline constexpr int32_t None = 0;
inline constexpr int32_t RefreshDataSource = 1;
inline constexpr int32_t RefreshPortfolios = 2;
inline constexpr int32_t RefreshCharts = 3;
inline constexpr int32_t RefreshGridPapers = 4;
inline constexpr int32_t RefreshChartOptions = 5;
inline constexpr int32_t RefreshOptions = 6;
inline constexpr int32_t RefreshFileFormats = 8;
} // namespace RefreshMessage
