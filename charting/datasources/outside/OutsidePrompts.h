#pragma once

#include <QString>

// The message boxes of the outside sources, shown through the platform's message box by the
// window library; tests install a scripted one. Without an installed object a box goes to the
// session log.
class OutsidePrompts
{
public:
    enum class Icon { Critical, Exclamation };
    virtual ~OutsidePrompts() = default;
    // An OK box with the icon.
    virtual void notify(const QString &title, const QString &text, Icon icon);
    // Not owned; nullptr goes back to the default.
    static void install(OutsidePrompts *prompts);
    static OutsidePrompts &current();
};
