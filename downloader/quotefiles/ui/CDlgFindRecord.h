#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;

// "Find Record": asks for a date or for a record number of the main window's record grid.
class CDlgFindRecord : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgFindRecord(QWidget *parent = nullptr);

    int m_iMode = 0;               // 0 find date, 1 find record number
    QString m_strRecordNumber;
    QString m_strDate;             // YYYYMMDD, set on OK

    QRadioButton *dateMode() const { return m_dateMode; }
    QRadioButton *numberMode() const { return m_numberMode; }
    QLineEdit *numberEdit() const { return m_number; }
    QDateEdit *datePicker() const { return m_date; }
    QLabel *label() const { return m_label; }

protected:
    void accept() override;

private:
    void applyMode();

    QRadioButton *m_dateMode, *m_numberMode;
    QLabel *m_label;
    QLineEdit *m_number;
    QDateEdit *m_date;
};
