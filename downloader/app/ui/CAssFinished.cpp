/*
 * Builds a closing page of fixed text: three word-wrapped labels stacked in order, telling the
 * user how to update directories with the new lists. It reads no wizard state.
 */
#include "downloader/app/ui/CAssFinished.h"

#include <QLabel>
#include <QVBoxLayout>

CAssFinished::CAssFinished(QWidget *parent) : QWizardPage(parent)
{
    setTitle(QStringLiteral("Finished"));
    auto *layout = new QVBoxLayout(this);
    const QString texts[] = {
        QStringLiteral("The symbol lists have been created successfully. You can use these lists to update your MetaStock or "
                       "ASCII directories.\n\nFollowing steps are necessary to update the directories:"),
        QStringLiteral("1. Close this dialog by clicking on the \"Finish\" button.\n\n2. Press the \"F5\" button. The "
                       "directories will be updated immediatly with todays quotes. (Alternativly you can also use the "
                       "\"Flash\" icon in the main window)"),
        QStringLiteral("Note: By default all quotes will be stored in the \"MetaStock\" folder in your home folder. You can change this "
                       "directory by using the \"Symbol List->Edit\" command.")};
    for (const QString &text : texts) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch();
    // nextId returns -1, which by itself makes this the last page; the flag keeps Finish offered
    // here even if nextId were later to name a further page.
    setFinalPage(true);
}
