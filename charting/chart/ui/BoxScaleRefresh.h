#pragma once

#include <functional>

class QWidget;

// The one way the box-scale windows tell the other windows that grid papers or the recent box
// settings changed. The main window installs its refresh broadcast; until it does, nothing is
// sent.
namespace BoxScaleRefresh {

// Refresh message: grid papers were saved or deleted, or the recent box settings changed.
constexpr int RefreshGridPapers = 4;

// message, source window (nullptr: every window gets it).
using Handler = std::function<void(int, QWidget *)>;

void setHandler(Handler handler);
void RefreshForms(int nRefreshMessage, QWidget *frmSource);

} // namespace BoxScaleRefresh
