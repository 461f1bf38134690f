#pragma once

#include <QDialog>

class CDlgDownloadOptions;
class CDlgInetConSett;
class CDlgPreferences;
class COptionsPage;
class QPushButton;
class QTabWidget;

// The "Options" sheet: how the downloader fetches and stores quotes. Each page keeps its
// values in the settings; only pages that were shown are saved.
class CDlgOptions : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgOptions(QWidget *parent = nullptr);

    // Saves every loaded page; false (with that page shown) when one refuses.
    bool OnApply();
    void accept() override;

    QTabWidget *Pages() const { return m_tabs; }
    CDlgDownloadOptions *DownloadPage() const { return m_download; }
    CDlgInetConSett *ConnectionPage() const { return m_connection; }
    CDlgPreferences *PreferencesPage() const { return m_preferences; }
    QPushButton *ApplyButton() const { return m_apply; }

private:
    QTabWidget *m_tabs;
    CDlgDownloadOptions *m_download;
    CDlgInetConSett *m_connection;
    CDlgPreferences *m_preferences;
    QPushButton *m_apply;
};
