#pragma once

#include <QDialog>

// Converts every security of MetaStock folders into text quote files on a thread of its own.
class CDlgMS2ASCII : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgMS2ASCII(QWidget *parent = nullptr);
};
