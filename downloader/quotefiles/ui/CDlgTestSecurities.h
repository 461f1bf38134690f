#pragma once

#include <QDialog>

// Lists the securities of a MetaStock folder and sorts or tests the selected ones.
class CDlgTestSecurities : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgTestSecurities(QWidget *parent = nullptr);
};
