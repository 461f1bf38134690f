#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

// "MetaStock Format Options": how many securities a MetaStock folder takes before the store
// opens the next one, and whether data files hold five fields only; both read by the store at
// the next download.
class CDlgMetaStockFormat : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgMetaStockFormat(QWidget *parent = nullptr);
    void accept() override;

    QRadioButton *capacityChoice(int format) const { return m_capacity[format]; }
    QCheckBox *fiveFieldsBox() const { return m_fiveFields; }

private:
    QRadioButton *m_capacity[3];
    QCheckBox *m_fiveFields;
};
