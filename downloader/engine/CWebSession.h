#pragma once

#include <QByteArray>
#include <QString>

class IStatusLine;

// Fetches the bytes behind a URL for one thread: one libcurl easy handle, opened on the first
// fetch with its user agent, receive time-out and the proxy of the download options, then
// reused. The answer holds exactly the bytes received, as the quote parsers expect.
class CWebSession
{
public:
    CWebSession();
    virtual ~CWebSession();
    CWebSession(const CWebSession &) = delete;
    CWebSession &operator=(const CWebSession &) = delete;

    void SetTimeout(int milliseconds);
    void SetProxy(const QString &hostAndPort);
    // True when the fetch ran to its end (the answer may still be empty); false on failure,
    // with the reason shown on the status line.
    bool ReadUrl(const QString &url, QByteArray &answer, const QString &userAgent, IStatusLine *status);
    bool ReadUrl(const QString &url, QString &answer, const QString &userAgent, IStatusLine *status);

    int Timeout() const { return m_nTimeout; }
    QString ProxyHost() const { return m_strProxyHost; }
    int ProxyPort() const { return m_nProxyPort; }
    bool IsProxySet() const { return m_bProxySet; }

    // The text shown for a status code of the connection (resolving, connecting, ...).
    static QString StatusText(int code, const QString &information);

private:
    bool Open(const QString &userAgent);
    void SetProxyCredentials(const QString &user, const QString &password);
    void ShowStatus(const QString &text);
    void close();

    void *m_session = nullptr;      // CURL easy handle
    int m_nTimeout = 0;
    int m_nProxyPort = 0;
    QString m_strProxyHost;
    bool m_bProxySet = false;
    QByteArray m_agent, m_proxy, m_proxyUser, m_proxyPassword;   // libcurl keeps pointers to them
    IStatusLine *m_status = nullptr;
};
