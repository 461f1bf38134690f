#pragma once

#include "downloader/app/ui/COptionsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// Options page "Internet Connection Settings": time-out, retries, simultaneous downloads,
// initial delay, dial-up connection, proxy server.
class CDlgInetConSett : public COptionsPage
{
    Q_OBJECT

public:
    explicit CDlgInetConSett(QWidget *parent = nullptr);
    bool Apply() override;

    // Where the proxy password is kept: the secret store, never the settings.
    static constexpr char16_t ProxyPasswordKey[] = u"DownloadOptions/m_strProxyPassword";
    static constexpr char16_t DefaultProxyName[] = u"proxy.invalid";

    QCheckBox *m_timeOut, *m_retry, *m_dialUp, *m_proxy;
    QComboBox *m_timeOutInterval, *m_requests, *m_connection;
    QLineEdit *m_simDownloads, *m_initDelay, *m_proxyName, *m_proxyPort, *m_proxyUser, *m_proxyPassword;

protected:
    void Load() override;
};
