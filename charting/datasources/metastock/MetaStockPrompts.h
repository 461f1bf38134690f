#pragma once

#include <QString>

// The questions and notices of the MetaStock source, shown through the platform's message
// box by the window library; tests install a scripted one. Without an installed object a
// question answers No (nothing is removed) and a notice goes to the session log.
class MetaStockPrompts
{
public:
    enum class Icon { Information, Exclamation, Warning, Error };

    virtual ~MetaStockPrompts() = default;
    enum Answer { Cancel = 2, Yes = 6, No = 7 };

    // A Yes/No question with the question icon: true for Yes.
    virtual bool askYesNo(const QString &title, const QString &text);
    // A Yes/No/Cancel question with the question icon.
    virtual Answer askYesNoCancel(const QString &title, const QString &text);
    // An OK box; a help context other than 0 adds a Help button that opens it.
    virtual void notify(const QString &title, const QString &text, Icon icon, int helpContext = 0);

    // Not owned; nullptr goes back to the default.
    static void install(MetaStockPrompts *prompts);
    static MetaStockPrompts &current();
};
