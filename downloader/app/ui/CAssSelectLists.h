#pragma once

#include <QWizardPage>

class QRadioButton;

// Welcome page of the set-up wizard: lists from MetaStock folders or the standard lists.
class CAssSelectLists : public QWizardPage
{
    Q_OBJECT

public:
    explicit CAssSelectLists(QWidget *parent = nullptr);
    void initializePage() override;
    bool validatePage() override;
    int nextId() const override;

    QRadioButton *StandardChoice() const { return m_standard; }
    QRadioButton *MetaStockChoice() const { return m_metaStock; }
    int m_List = 1;

private:
    QRadioButton *m_metaStock;
    QRadioButton *m_standard;
};
