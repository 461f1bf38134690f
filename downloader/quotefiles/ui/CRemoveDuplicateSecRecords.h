#pragma once

#include <QDialog>

// Finds securities that several symbol lists of a portfolio hold, removes and exports them.
class CRemoveDuplicateSecRecords : public QDialog
{
    Q_OBJECT

public:
    explicit CRemoveDuplicateSecRecords(QWidget *parent = nullptr);
};
