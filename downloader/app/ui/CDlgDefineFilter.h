#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// "Define Filters": the inactivity with which the editor selects securities.
class CDlgDefineFilter : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgDefineFilter(QWidget *parent = nullptr);
    bool m_bInactivity = true;
    QString m_strDays;
    QCheckBox *inactivityBox() const { return m_inactivity; }
    QLineEdit *daysEdit() const { return m_days; }
    void accept() override;

private:
    QCheckBox *m_inactivity;
    QLineEdit *m_days;
};
