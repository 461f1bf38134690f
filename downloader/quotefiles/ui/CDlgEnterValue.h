#pragma once

#include <QDialog>

class QLineEdit;

// "Enter Value": edits one text of the main window's record grid.
class CDlgEnterValue : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgEnterValue(QWidget *parent = nullptr);

    QString m_strValue;
    QLineEdit *valueEdit() const { return m_edit; }

protected:
    void showEvent(QShowEvent *event) override;
    void accept() override;

private:
    QLineEdit *m_edit;
};
