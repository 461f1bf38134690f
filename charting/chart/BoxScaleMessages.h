#pragma once

#include <QString>

#include <functional>

// The message boxes of the box scale. Logic never opens a window: it hands the message to the
// presenter that the window layer installs (tests install a recorder; without one nothing shows).
namespace BoxScaleMessages {

enum class Icon { Information, Warning, Critical, Question };

struct Message
{
    Icon icon = Icon::Information;
    QString title;
    QString text;
};

using Presenter = std::function<void(const Message &)>;

void setPresenter(Presenter presenter);
void show(const Message &message);

} // namespace BoxScaleMessages
