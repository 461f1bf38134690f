#pragma once

#include "downloader/app/ui/COptionsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// Options page "Preferences": the main window's, the download dialogs' and the MetaStock
// store's behaviour.
class CDlgPreferences : public COptionsPage
{
    Q_OBJECT

public:
    explicit CDlgPreferences(QWidget *parent = nullptr);
    bool Apply() override;

    QCheckBox *m_expand, *m_autoSplit, *m_downloadAgain, *m_inspect, *m_success, *m_differentInterval, *m_openSecurity,
        *m_warnPrice, *m_deleteWarnings, *m_defaultStart;
    QComboBox *m_seconds, *m_chartProgram, *m_daysAgo;
    QLineEdit *m_pricePercent;

protected:
    void Load() override;
};
