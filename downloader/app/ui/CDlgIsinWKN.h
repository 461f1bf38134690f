#pragma once

#include <QDialog>

class QRadioButton;

// "ISIN or WKN": which code the look-up puts into the symbol column.
class CDlgIsinWKN : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgIsinWKN(QWidget *parent = nullptr);
    int Choice() const;   // 0 ISIN, 1 WKN
    QRadioButton *wknChoice() const { return m_wkn; }

private:
    QRadioButton *m_isin, *m_wkn;
};
