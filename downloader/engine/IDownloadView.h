#pragma once

#include <QString>

class IStatusLine;

// Control and message numbers of the download window that the run drives.
namespace DownloadControls {

inline constexpr int CancelButton = 2;
inline constexpr int SlotStatusBase = 1007;     // + slot
inline constexpr int SkipButton = 1084;
inline constexpr int SingleSymbolLabel = 1118;
inline constexpr int ListRowStatusBase = 1130;  // + row
inline constexpr int ListsHeader = 1136;
inline constexpr int StepHeader = 1137;
inline constexpr int ListRowIconBase = 1138;    // + row
inline constexpr int SecurityProgress = 1145;
inline constexpr int ListProgress = 1146;
inline constexpr int DispatchProgress = 1147;
inline constexpr int ListProgressLabel = 1164;

inline constexpr int MsgClose = 0x0010;             // WM_CLOSE
inline constexpr int MsgDownloadErrors = 0x0400 + 3;
inline constexpr int MsgDownloadReport = 0x0400 + 4;

// The symbol label of a slot: six in one block, the other fourteen in another.
inline constexpr int SymbolLabel(int slot) { return slot < 6 ? 1124 + slot : 1148 + slot - 6; }

} // namespace DownloadControls

// What a download run needs of its window. Called from the run thread and worker threads:
// an implementation passes every call on to the user-interface thread.
class IDownloadView
{
public:
    virtual ~IDownloadView() = default;
    virtual void SetText(int control, const QString &text) = 0;
    virtual IStatusLine *StatusLine(int control) = 0;      // lives as long as the window
    virtual void Enable(int control, bool enable) = 0;
    virtual void Show(int control, bool show) = 0;
    virtual void SetProgressRange(int control, int low, int high) = 0;
    virtual void SetProgressPos(int control, int position) = 0;
    virtual void StepProgress(int control) = 0;
    virtual void EnableListRows(bool enable) = 0;
    virtual void EnableSlotRows(bool enable) = 0;
    virtual void PaintStep(int step) = 0;
    virtual void SetCaption(const QString &text) = 0;
    virtual int ListRowIndex(int list) = 0;
    virtual void Post(int message) = 0;
    virtual void ShowInformation(const QString &text) = 0;
};
