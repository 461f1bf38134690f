#pragma once

#include <QDialog>

// "Test Results": the findings of the price-data test, with symbol-list creation and gap filling.
class CDlgTestResults : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgTestResults(QWidget *parent = nullptr);
};
