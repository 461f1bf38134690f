#pragma once

#include <QDialog>

// Shows announced and past splits and dividends and opens the split tool on a split row.
class CDlgAnnouncedSplits : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgAnnouncedSplits(QWidget *parent = nullptr);
};
