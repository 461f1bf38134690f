#pragma once

#include <QDialog>

// "Searching Securities": lists the folders that hold a symbol so the user ticks those to split.
class CDlgSearchSecurities : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgSearchSecurities(QWidget *parent = nullptr);
};
