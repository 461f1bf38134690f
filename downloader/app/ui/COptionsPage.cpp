/*
 * Runs a page's Load once, on its first show or an earlier EnsureLoaded call, and ties widgets to
 * check boxes.
 */
#include "downloader/app/ui/COptionsPage.h"

#include <QAbstractButton>

void COptionsPage::EnsureLoaded()
{
    if (m_loaded)
        return;
    // Set before Load, so a nested call returns at once.
    m_loaded = true;
    Load();
}

void COptionsPage::showEvent(QShowEvent *event)
{
    EnsureLoaded();
    QWidget::showEvent(event);
}

void COptionsPage::enableWhile(QAbstractButton *box, const QList<QWidget *> &widgets)
{
    const auto apply = [box, widgets] {
        for (QWidget *widget : widgets)
            widget->setEnabled(box->isChecked());
    };
    apply();
    QObject::connect(box, &QAbstractButton::toggled, box, apply);
}
