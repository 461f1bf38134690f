#pragma once

#include <QDialog>

// "Split": applies a stock split to one security's records in MetaStock folders and its text file.
class CDlgMakeSplit : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgMakeSplit(QWidget *parent = nullptr);
};
