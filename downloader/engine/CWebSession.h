#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

class IStatusLine;

// Fetches the bytes behind a URL for one thread: one libcurl easy handle, opened on the first
// fetch with its user agent, time-outs and the proxy of the download options, then reused. The
// answer holds exactly the bytes received, as the quote parsers expect. Every session has a
// connect and a receive time-out (the option's, or a minute when it is off or no number) and
// a cap on the answer's size, so no server can hold a fetch for ever.
class CWebSession
{
public:
    CWebSession();
    virtual ~CWebSession();
    CWebSession(const CWebSession &) = delete;
    CWebSession &operator=(const CWebSession &) = delete;

    static constexpr int FloorTimeout = 60000;
    static constexpr qsizetype AnswerLimit = qsizetype(256) << 20;

    // The time-out of the download options in milliseconds, the floor when off or no number.
    static int ConfiguredTimeout();
    // Reads the proxy password from the secret store for the sessions to come; called on the
    // user-interface thread before a run so that no worker waits on the keyring.
    static void PrepareProxyPassword();

    void SetTimeout(int milliseconds);      // 0 or less: the floor
    // A flag that ends a fetch at once when it becomes true (the run's Cancel).
    void SetCancelFlag(const std::atomic<bool> *cancel) { m_cancel = cancel; }
    void SetProxy(const QString &hostAndPort);
    // True when the fetch ran to its end (the answer may still be empty); false on failure,
    // with the reason shown on the status line.
    // Redirects are followed, to other hosts too, but never from https to http. An answer cut
    // in transit is refused (LastError() says why): one shorter than its length, a stream the
    // transport reports broken, and one ended by the connection's close whose last line is
    // unfinished (see LastLineUnfinished).
    bool ReadUrl(const QString &url, QByteArray &answer, const QString &userAgent, IStatusLine *status);
    // The answer as text: a byte-order mark goes, UTF-16 is read as such and bare CR line ends
    // become LF. With quotes expected, an error status or a web page is refused (and kept in the
    // answer).
    bool ReadUrl(const QString &url, QString &answer, const QString &userAgent, IStatusLine *status);
    void ExpectQuotes(bool expect) { m_bExpectQuotes = expect; }
    // How the caller tells a whole line of the answers it asks for from one cut short: true when
    // the line reads as the answer expected. Without it a last line is judged by the line
    // before it alone.
    using LineCheck = std::function<bool(const QString &line)>;
    void ExpectLines(LineCheck wholeLine) { m_wholeLine = std::move(wholeLine); }
    // Why the last fetch was refused although it reached its end; empty otherwise.
    QString LastError() const { return m_strLastError; }
    bool PageRefused() const { return m_bPageRefused; }
    int HttpStatus() const { return m_nHttpStatus; }
    // The answer bytes as text lines would read them (see ReadUrl's text form).
    static QString AnswerText(const QByteArray &bytes);
    // Whether an answer that only the connection's close ended (HTTP/1.x without a length or
    // chunks, where an end and a cut look alike) stops inside its last line. A last line without
    // its line end is judged only by what a cut leaves: with the caller's check, a line that
    // does not read as the answer expected; without it, one ending inside quotes, with fewer
    // fields than the line before, or with its last field empty where that line's is not. A
    // lone line that nothing can judge is taken as sent.
    static bool LastLineUnfinished(const QByteArray &bytes, const LineCheck &wholeLine = {});

    int Timeout() const { return m_nTimeout; }
    QString ProxyHost() const { return m_strProxyHost; }
    int ProxyPort() const { return m_nProxyPort; }
    bool IsProxySet() const { return m_bProxySet; }

    // The text shown for a status code of the connection (resolving, connecting, ...).
    static QString StatusText(int code, const QString &information);
    // The text shown while an answer arrives: the bytes so far, with the rate once a whole second
    // has passed.
    static QString ReadText(qsizetype bytes, qint64 seconds);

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
    const std::atomic<bool> *m_cancel = nullptr;
    bool m_bExpectQuotes = false;
    bool m_bPageRefused = false;
    int m_nHttpStatus = 0;
    QString m_strLastError;
    QByteArray m_contentType;       // of the last answer, in lower case
    LineCheck m_wholeLine;
};
