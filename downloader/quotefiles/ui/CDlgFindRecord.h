#pragma once

#include "downloader/quotefiles/ui/CTypedDateEdit.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QRadioButton;

// "Find Record": asks for a date (mode 0) or a record number (mode 1) of the record grid.
// After OK m_strDate holds the picker's date as YYYYMMDD whatever the mode.
class CDlgFindRecord : public QDialog
{
    Q_OBJECT

public:
    enum Mode { FindDate = 0, FindRecordNumber = 1 };

    explicit CDlgFindRecord(QWidget *parent = nullptr);

    int m_nMode = FindDate;
    QString m_strRecordNumber;
    QString m_strDate;

    CTypedDateEdit *datePicker() const { return m_date; }
    QLineEdit *numberEdit() const { return m_number; }
    QRadioButton *dateMode() const { return m_dateMode; }
    QRadioButton *numberMode() const { return m_numberMode; }
    QLabel *label() const { return m_label; }

    void accept() override;

private:
    void showMode();

    QRadioButton *m_dateMode = nullptr;
    QRadioButton *m_numberMode = nullptr;
    QLabel *m_label = nullptr;
    CTypedDateEdit *m_date = nullptr;
    QLineEdit *m_number = nullptr;
};
