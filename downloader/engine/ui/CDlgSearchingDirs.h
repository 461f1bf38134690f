#pragma once

#include <QDialog>

// The small modeless popup that keeps moving while a folder search runs.
class CDlgSearchingDirs : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgSearchingDirs(QWidget *owner = nullptr);
};
