#pragma once

#include "charting/core/General.h"

// The busy pointer as the application-wide override cursor of Qt.
class WidgetMousePointer : public General::MousePointer
{
public:
    bool isDefault() const override;
    void setDefault() override;
    void setBusy() override;
};
