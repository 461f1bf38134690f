#pragma once

#include "charting/setup/clsWizardFlow.h"

#include <QString>

// The pages of the Data Wizard as states of the flow engine: titles, texts, options and the
// page each option leads to. Built afresh at every load of the wizard window.
namespace DataWizardStates {

enum State : int32_t {
    kWelcome = 0,
    kSelectDataSource = 1,
    kOnlineData = 2,
    kMetaStock = 3,
    kTC2000 = 4,
    kTextFiles = 5,
    kDeleteSampleData = 6,
    kOtherSoftware = 7,
    kComplete = 11,
    kStateCount = 12
};

constexpr int kNextColumns = 7;
constexpr int kPrevColumns = 6;
constexpr int kOptionColumns = 6;

// Fills the engine. downloadCaption and dataMenuCaption are the main window's current captions
// of its Download command and Data menu, named in the online-data page's text.
void Initialise(clsWizardFlow &flow, const QString &downloadCaption, const QString &dataMenuCaption);

} // namespace DataWizardStates
