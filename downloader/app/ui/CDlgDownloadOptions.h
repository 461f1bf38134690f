#pragma once

#include "downloader/app/ui/COptionsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Options page "Download Options": storage formats, text format file, gap filling, the
// download report file, volume division.
class CDlgDownloadOptions : public COptionsPage
{
    Q_OBJECT

public:
    explicit CDlgDownloadOptions(QWidget *parent = nullptr);
    bool Apply() override;
    void ShowCapacity();

    QCheckBox *m_metaStock, *m_ascii, *m_autoFill, *m_report, *m_refill, *m_divide;
    QLineEdit *m_formatFile, *m_reportFile;
    QComboBox *m_server, *m_refillDays, *m_dividend;
    QLabel *m_capacity;

protected:
    void Load() override;

private:
    void onBrowseFormat();
    void onDefineFormat();
    void onBrowseReport();
};
