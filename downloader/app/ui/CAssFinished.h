#pragma once

#include <QWizardPage>

// Last page of the set-up wizard: what to do next.
class CAssFinished : public QWizardPage
{
    Q_OBJECT

public:
    explicit CAssFinished(QWidget *parent = nullptr);
    int nextId() const override { return -1; }
};
