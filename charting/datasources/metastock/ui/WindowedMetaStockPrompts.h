#pragma once

#include "charting/datasources/metastock/MetaStockPrompts.h"

// The MetaStock source's questions and notices as the platform's message boxes, over the
// active window. The program installs one at start-up.
class WindowedMetaStockPrompts : public MetaStockPrompts
{
public:
    bool askYesNo(const QString &title, const QString &text) override;
    Answer askYesNoCancel(const QString &title, const QString &text) override;
    void notify(const QString &title, const QString &text, Icon icon, int helpContext) override;
};
