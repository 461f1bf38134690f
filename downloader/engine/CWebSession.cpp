/*
 * Fetches one URL at a time over a reused libcurl handle and turns the bytes into text. The byte
 * form of ReadUrl opens the handle when there is none, points the callbacks at a Transfer of its
 * own, runs the transfer and then judges whether the answer is whole. The text form builds on it,
 * decodes the bytes and, where quotes are expected, refuses error statuses and web pages. The
 * time-out is read at construction and the proxy in Open, so a change of the options does not
 * reach a handle already open. The proxy password is shared by the sessions under a mutex.
 */
#include "downloader/engine/CWebSession.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/IStatusLine.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/runtime/AnsiText.h"
#include "platform/secrets/SecretStore.h"

#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <mutex>

namespace {

const QString SectionOptions = QStringLiteral("DownloadOptions");
// Placeholder under a reserved name: the user enters the real proxy.
const QString DefaultProxyName = QStringLiteral("proxy.invalid");
constexpr int CredentialLimit = 63;   // a user name or password is cut to this length

// Status codes of the connection, as the status line numbers them.
enum StatusCode { Resolving = 10, Connecting = 20, Sending = 30, Sent = 31, Received = 41, Closed = 51 };

// What the callbacks share during one curl_easy_perform. The pointers are borrowed: ReadUrl fills
// them in and has to keep their targets alive until the transfer ends.
struct Transfer
{
    QByteArray *answer;
    const std::atomic<bool> *cancel;
    CWebSession *session;
    std::chrono::steady_clock::time_point start;
    void (*report)(Transfer &);
    IStatusLine *status;
    bool sentShown = false;
    bool receivedShown = false;
    // Of the last response's header (a redirect's own header comes first).
    bool chunked = false;
    bool lengthGiven = false;
    QByteArray contentType = {};
};

// libcurl hands over one header line per call. Lower case makes the comparisons independent of how
// a server writes the names. A line starting with "http/" opens another response, so what a
// redirect said about its length or type is forgotten there.
size_t collectHeader(char *data, size_t size, size_t count, void *target)
{
    auto &transfer = *static_cast<Transfer *>(target);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed().toLower();
    if (line.startsWith("http/")) {
        transfer.chunked = transfer.lengthGiven = false;
        transfer.contentType.clear();
    } else if (line.startsWith("transfer-encoding:")) {
        transfer.chunked = line.contains("chunked");
    } else if (line.startsWith("content-length:")) {
        transfer.lengthGiven = true;
    } else if (line.startsWith("content-type:")) {
        // Skips the 13 characters of "content-type:", so "Content-Type: text/html; charset=utf-8"
        // leaves "text/html; charset=utf-8". The parameters stay, which is why isWebPage compares
        // only the start.
        transfer.contentType = line.mid(13).trimmed();
    }
    // libcurl takes any other count for an error and ends the transfer.
    return size * count;
}

// A web page where quotes (text lines) were asked for: by its type or by its first characters.
bool isWebPage(const QByteArray &contentType, const QString &text)
{
    if (contentType.startsWith("text/html") || contentType.startsWith("application/xhtml"))
        return true;
    // Fourteen characters are just enough for the longer of the two openings, "<!doctype html".
    // The look at the text catches a page whose server gave no type or called it plain text.
    const QString start = text.trimmed().left(14).toLower();
    return start.startsWith(QLatin1String("<!doctype html")) || start.startsWith(QLatin1String("<html"));
}

void reportRate(Transfer &transfer)
{
    if (!transfer.status)
        return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now()
                                                                           - transfer.start).count();
    transfer.status->SetText(CWebSession::ReadText(transfer.answer->size(), seconds));
}

// The limit of 256 << 20 is 268435456 bytes. It is tested before the block is appended, so the
// answer never grows past it, also when the header gave no length that CURLOPT_MAXFILESIZE_LARGE
// could judge beforehand.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    auto &transfer = *static_cast<Transfer *>(target);
    // An answer beyond the cap is refused: returning less than given ends the transfer.
    if (transfer.answer->size() + qsizetype(size * count) > CWebSession::AnswerLimit)
        return 0;
    transfer.answer->append(data, qsizetype(size * count));
    transfer.report(transfer);
    return size * count;
}

// libcurl calls this also while nothing arrives, so a Cancel ends a stalled fetch too. Any value
// but 0 makes curl_easy_perform fail with CURLE_ABORTED_BY_CALLBACK.
int progress(void *target, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto &transfer = *static_cast<Transfer *>(target);
    return transfer.cancel && transfer.cancel->load() ? 1 : 0;
}

// Guards the two values below: PrepareProxyPassword writes them while Open may read them on
// another thread.
std::mutex g_passwordMutex;
// Tells a password that was read and found empty from one never read, so that Open does not go to
// the secret store again for the former.
bool g_passwordPrepared = false;
QString g_proxyPassword;

QString readProxyPassword()
{
    return SecretStore::Instance().Read(SectionOptions + QStringLiteral("/m_strProxyPassword")).value_or(QString());
}

// Uses libcurl's verbose output only to learn when the request goes out and when the answer
// begins; the data itself is not looked at. The two flags show each text once, although redirects
// bring several requests and headers in one transfer.
int trace(CURL *, curl_infotype type, char *, size_t, void *target)
{
    auto &transfer = *static_cast<Transfer *>(target);
    if (!transfer.status)
        return 0;
    if (type == CURLINFO_HEADER_OUT && !transfer.sentShown) {
        transfer.sentShown = true;
        transfer.status->SetText(CWebSession::StatusText(Sending, {}));
        transfer.status->SetText(CWebSession::StatusText(Sent, {}));
    } else if (type == CURLINFO_HEADER_IN && !transfer.receivedShown) {
        transfer.receivedShown = true;
        transfer.status->SetText(CWebSession::StatusText(Received, {}));
    }
    return 0;
}

QString cut(const QString &text)
{
    return text.left(CredentialLimit);
}

} // namespace

CWebSession::CWebSession()
    : m_nTimeout(ConfiguredTimeout())
{
    // libcurl's global set-up is not thread-safe: do it once before any worker fetches.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Gives a limit in any case: "30" makes 30000, while an option switched off, "0", "abc" or more
// than a day all end at FloorTimeout.
int CWebSession::ConfiguredTimeout()
{
    if (TickhaulProfile::GetProfileInt(SectionOptions, QStringLiteral("m_bTimeOut"), 1) == 0)
        return FloorTimeout;
    bool number = false;
    const int seconds = TickhaulProfile::GetProfileString(SectionOptions, QStringLiteral("m_strTimeOutInterval"),
                                                          QStringLiteral("60"))
                            .trimmed()
                            .toInt(&number);
    // The upper bound of 86400 seconds also keeps the product, at most 86400000, within an int.
    return number && seconds > 0 && seconds <= 24 * 3600 ? seconds * 1000 : FloorTimeout;
}

void CWebSession::PrepareProxyPassword()
{
    // Read before the lock is taken, so that a slow secret store does not hold up sessions that
    // are just opening.
    const QString password = readProxyPassword();
    std::lock_guard lock(g_passwordMutex);
    g_proxyPassword = password;
    g_passwordPrepared = true;
}

CWebSession::~CWebSession()
{
    close();
}

// Clearing the pointer makes a second call harmless and lets the next ReadUrl open a new handle.
void CWebSession::close()
{
    if (m_session) {
        curl_easy_cleanup(static_cast<CURL *>(m_session));
        m_session = nullptr;
    }
}

// Only stores the value; Open passes it to libcurl. It therefore has to be called before the first
// fetch, since a handle already open keeps its limits.
void CWebSession::SetTimeout(int milliseconds)
{
    m_nTimeout = milliseconds > 0 ? milliseconds : FloorTimeout;
}

// Splits at the first colon: "proxy.invalid:8080" gives the host "proxy.invalid" and the port
// 8080. Without a colon the whole text is read as the port and the host becomes empty.
void CWebSession::SetProxy(const QString &hostAndPort)
{
    const qsizetype colon = hostAndPort.indexOf(u':');
    m_strProxyHost = colon < 0 ? QString() : hostAndPort.left(colon);
    m_nProxyPort = TextHelpers::TextToInt(colon < 0 ? hostAndPort : hostAndPort.mid(colon + 1));
    m_bProxySet = true;
}

// Example: 2048 bytes after 2 seconds give 2048 / 2 / 1024, shown as "Read 2048 bytes (1.0 Kb/s)".
// During the first second the caller passes 0, and the test avoids a division by it. AnswerLimit
// keeps the byte count within an int.
QString CWebSession::ReadText(qsizetype bytes, qint64 seconds)
{
    if (seconds > 0)
        return QString::asprintf("Read %d bytes (%0.1f Kb/s)", int(bytes), double(bytes) / double(seconds) / 1024.0);
    return QString::asprintf("Read %d bytes", int(bytes));
}

QString CWebSession::StatusText(int code, const QString &information)
{
    switch (code) {
    case 10: return QStringLiteral("Resolving name for ") + information;
    case 11: return QStringLiteral("Resolved name for ") + information;
    case 20: return QStringLiteral("Connecting to socket address ");
    case 21: return QStringLiteral("Connected to socket address");
    case 30: return QStringLiteral("Sending request...");
    case 31: return QStringLiteral("Request sent");
    // A known code with nothing to show gives an empty text, unlike an unknown one, which is shown
    // with its number.
    case 40: return {};
    case 41: return QStringLiteral("Response received");
    case 50: return QStringLiteral("Closing the connection to the server");
    case 51: return QStringLiteral("Connection to the server closed");
    case 60: return {};
    case 70: return {};
    case 100: return QStringLiteral("Request complete");
    default: return QStringLiteral("Unknown status: %1").arg(code);
    }
}

// Sets what stays the same for the session, while ReadUrl sets what changes with each fetch. As
// the handle is reused, the user agent of the fetch that opened it serves the later ones too.
bool CWebSession::Open(const QString &userAgent)
{
    close();
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    m_session = curl;
    m_agent = userAgent.toLatin1();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_agent.constData());
    // Keeps libcurl from using signals for its time-outs; they act on the whole process and do not
    // go with fetches on several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Connect and receive time-outs: the transfer fails when nothing arrives for that long.
    const int timeout = m_nTimeout > 0 ? m_nTimeout : FloorTimeout;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeout));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounds up to whole seconds, as libcurl takes no fraction here: 60000 gives 60 and 1500 gives
    // 2. The result must not be 0, which would switch the check off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, long((timeout + 999) / 1000)));
    // Refuses at once an answer whose header announces too great a length; collect deals with the
    // ones that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(AnswerLimit));
    if (TickhaulProfile::GetProfileInt(SectionOptions, QStringLiteral("m_bUseProxy"), 0) != 0) {
        const QString name = TickhaulProfile::GetProfileString(SectionOptions, QStringLiteral("m_strProxyName"),
                                                               DefaultProxyName);
        const QString port = TickhaulProfile::GetProfileString(SectionOptions, QStringLiteral("m_strProxyPort"),
                                                               QStringLiteral("8080"));
        const QString user = TickhaulProfile::GetProfileString(SectionOptions, QStringLiteral("m_strProxyUser"));
        SetProxy(name + u':' + port);
        // Put together from the parts SetProxy found, so that libcurl gets the same host and port
        // that ProxyHost() and ProxyPort() report.
        m_proxy = (m_strProxyHost + u':' + QString::number(m_nProxyPort)).toLatin1();
        curl_easy_setopt(curl, CURLOPT_PROXY, m_proxy.constData());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        if (!user.isEmpty()) {
            QString password;
            bool prepared = false;
            {
                // Flag and password are copied under one lock so that they belong together. The
                // secret store, if it is needed at all, is read after the lock is released.
                std::lock_guard lock(g_passwordMutex);
                prepared = g_passwordPrepared;
                password = g_proxyPassword;
            }
            // Read here only when no window prepared it; the run and the dialogs always do.
            if (!prepared)
                password = readProxyPassword();
            SetProxyCredentials(user, password);
        }
    }
    return true;
}

// Needs an open handle, so Open calls it after m_session is set. No user means a proxy without a
// login. Name and password go in through separate options, so a colon in the name is not taken for
// the divider between them.
void CWebSession::SetProxyCredentials(const QString &user, const QString &password)
{
    if (user.isEmpty())
        return;
    auto *curl = static_cast<CURL *>(m_session);
    m_proxyUser = cut(user).toLatin1();
    m_proxyPassword = cut(password).toLatin1();
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, m_proxyUser.constData());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, m_proxyPassword.constData());
}

void CWebSession::ShowStatus(const QString &text)
{
    if (m_status)
        m_status->SetText(text.left(511));
}

// Clears first what callers can ask about a fetch, so that after a failure nothing of the fetch
// before is left to be mistaken for this one's.
bool CWebSession::ReadUrl(const QString &url, QByteArray &answer, const QString &userAgent, IStatusLine *status)
{
    answer.clear();
    m_strLastError.clear();
    m_bPageRefused = false;
    m_nHttpStatus = 0;
    m_contentType.clear();
    // An address without its host fails at once, naming the setting to enter.
    const QString missing = ServiceHosts::MissingSetting(url);
    if (!missing.isEmpty()) {
        if (status)
            m_status = status;
        ShowStatus(ServiceHosts::MissingHostText(missing));
        return false;
    }
    if (!m_session && !Open(userAgent))
        return false;
    // A null status leaves the line of an earlier fetch in use, so a status line once given has to
    // live as long as the session fetches.
    if (status)
        m_status = status;
    auto *curl = static_cast<CURL *>(m_session);

    // Kept beyond the request: after a failure it is compared with the effective address to
    // recognise a redirect.
    const QByteArray address = url.toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // Redirects go where a browser goes, except from an encrypted address to a plain one.
    const bool encrypted = QUrl(url).scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    // Set anew for each fetch, because the reused handle would keep the rule of the address
    // before.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, encrypted ? "https" : "http,https");
    curl_slist *headers = nullptr;
    // Always from the server, never from a cache on the way.
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    // Each fetch has its own Transfer, so the options that point to it are set every time.
    Transfer transfer{&answer, m_cancel, this, std::chrono::steady_clock::now(), reportRate, m_status};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // libcurl calls progress only when this is 0; without a cancel flag there is nothing to ask.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, m_cancel ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, trace);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer);
    // libcurl calls trace only in verbose mode, which is needed just when there is a status line
    // to write to.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, m_status ? 1L : 0L);
    ShowStatus(StatusText(Resolving, QUrl::fromEncoded(address).host()));
    const CURLcode result = curl_easy_perform(curl);
    // libcurl does not copy the header list, so the handle lets go of it before it is freed;
    // otherwise the next use of the handle would meet a dangling pointer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (result != CURLE_OK) {
        // Bytes that came before the failure are dropped, so a parser cannot take them for a short
        // but whole answer.
        answer.clear();
        const QString reason = QString::fromLatin1(curl_easy_strerror(result)).left(255);
        // The answer ended before the length its header gave, or its stream broke off.
        if (result == CURLE_PARTIAL_FILE || result == CURLE_HTTP2_STREAM || result == CURLE_HTTP2)
            m_strLastError = QStringLiteral("The answer of the server was cut off in transit (") + reason + u')';
        // A server that refuses the connection is said to refuse it, not to be slow.
        long osError = 0;
        if (result == CURLE_COULDNT_CONNECT && curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError) == CURLE_OK
            && osError == ECONNREFUSED)
            m_strLastError = QStringLiteral("The server ") + QUrl::fromEncoded(address).host()
                             + QStringLiteral(" refused the connection");
        // A redirect from https to http is not followed.
        char *redirect = nullptr;
        // The error alone does not tell a redirect from an address that was wrong to begin with;
        // only an effective address other than the one asked for does.
        if (result == CURLE_UNSUPPORTED_PROTOCOL && curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &redirect) == CURLE_OK
            && redirect && QByteArray(redirect) != address)
            m_strLastError = QStringLiteral("The server sent the request on to an unencrypted address (")
                             + QString::fromLatin1(redirect).left(255) + u')';
        // Failures without a text of their own, such as a time-out or a Cancel, show libcurl's
        // reason here and leave LastError() empty.
        ShowStatus(m_strLastError.isEmpty() ? reason : m_strLastError);
        return false;
    }
    // Only HTTP/1.x without a length and without chunks ends an answer by closing the
    // connection, where an end and a cut look alike; HTTP/2 and later report a cut stream.
    long version = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    const bool endedByClose = (version == CURL_HTTP_VERSION_1_0 || version == CURL_HTTP_VERSION_1_1)
                              && !transfer.lengthGiven && !transfer.chunked;
    // A closing comment block is no line of the answer.
    const qsizetype marker = answer.indexOf("<!-- ichart");
    // Cut off before the last line is judged, as otherwise the comment block would be taken for
    // that line.
    if (marker >= 0)
        answer.truncate(marker);
    // Only such answers need this look at the text; for the others libcurl itself has already
    // reported a cut as an error.
    if (endedByClose && LastLineUnfinished(answer, m_wholeLine)) {
        answer.clear();
        m_strLastError = QStringLiteral("The answer of the server was cut off in transit (it ends inside a line)");
        ShowStatus(m_strLastError);
        return false;
    }
    m_contentType = transfer.contentType;
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    // Reached only by a fetch that ran through, so HttpStatus() is 0 after a failed one.
    m_nHttpStatus = int(code);
    ShowStatus(QString());

    // Drops each byte 0xCD, but not after a UTF-16 byte-order mark, where the byte may be half of
    // a character and its loss would shift all that follow. An answer whose comment block was cut
    // off keeps these bytes as well.
    if (marker < 0 && !answer.startsWith("\xFF\xFE") && !answer.startsWith("\xFE\xFF"))
        answer.replace(char(0xCD), QByteArray());
    return true;
}

QString CWebSession::AnswerText(const QByteArray &bytes)
{
    QString text;
    // Without a byte-order mark the first two bytes decide: an answer starting with "A" has 41 00
    // in little-endian and 00 41 in big-endian order. Two bytes other than 0 mean no UTF-16.
    const bool littleEndian = bytes.startsWith("\xFF\xFE") || (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0);
    const bool bigEndian = bytes.startsWith("\xFE\xFF") || (bytes.size() >= 2 && bytes.at(0) == 0 && bytes.at(1) != 0);
    if (littleEndian || bigEndian) {
        QList<char16_t> units;
        // Takes the bytes in pairs, 41 00 in little-endian order giving 0x0041; a single byte left
        // at the end is dropped. A byte-order mark passes through as U+FEFF and is removed below.
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const auto low = uchar(bytes.at(littleEndian ? i : i + 1));
            const auto high = uchar(bytes.at(littleEndian ? i + 1 : i));
            units.append(char16_t(high << 8 | low));
        }
        text = QString::fromUtf16(units.constData(), units.size());
    } else {
        text = AnsiText::decode(bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Line ends of a lone CR (old Mac files) become LF; CR LF stays for the parsers to take.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A CR at the very end counts as lone too, so an answer that stops between CR and LF still
        // ends its last line.
        if (text.at(i) == u'\r' && (i + 1 == text.size() || text.at(i + 1) != u'\n'))
            text[i] = u'\n';
    }
    return text;
}

namespace {

// The fields of a line split at the separator outside double quotes; quoted says whether the
// line ends inside quotes.
QStringList fieldsOf(QStringView line, QChar separator, bool *quoted = nullptr)
{
    // Starts with one empty field, so that last() is valid from the first character and an empty
    // line has one field. Quotes stay in the fields: "a,b",c gives two, the first with its quotes
    // and its comma.
    QStringList fields(QString{});
    bool inside = false;
    for (const QChar c : line) {
        if (c == u'"')
            inside = !inside;
        if (c == separator && !inside)
            fields.append(QString());
        else
            fields.last().append(c);
    }
    if (quoted)
        *quoted = inside;
    return fields;
}

} // namespace

bool CWebSession::LastLineUnfinished(const QByteArray &bytes, const LineCheck &wholeLine)
{
    const QString text = AnswerText(bytes);
    if (text.isEmpty() || text.endsWith(u'\n'))
        return false;
    QStringList lines = text.split(u'\n');
    const QString last = lines.takeLast();
    // Only blanks after the last line end are no line begun.
    if (QStringView(last).trimmed().isEmpty())
        return false;
    // The caller's check decides alone; the comparison with the line before is only for callers
    // that gave none.
    if (wholeLine)
        return !wholeLine(last);
    // Blank lines are passed over, so that the comparison is made with a line that has fields.
    while (!lines.isEmpty() && QStringView(lines.last()).trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return false;
    QString before = lines.last();
    if (before.endsWith(u'\r'))
        before.chop(1);
    QChar separator = u',';
    // The separator comes from the line before, which is whole, and is tried in this order; the
    // comma stays when that line has none of the three.
    for (const QChar candidate : {u',', u';', u'\t'}) {
        if (before.contains(candidate)) {
            separator = candidate;
            break;
        }
    }
    // A cut takes the end of a line: it leaves fewer fields, an empty last one, or open quotes.
    // More fields, or empty ones inside, are the server's own.
    bool quoted = false;
    // Example: after "20240105,10,11,9,10" with five fields, "20240108,10,1" has three and counts
    // as cut. "20240108,10,11,9," has five, but its last is empty where the other's is not, so it
    // counts as cut too.
    const QStringList fields = fieldsOf(last, separator, &quoted);
    const QStringList fieldsBefore = fieldsOf(before, separator);
    return quoted || fields.size() < fieldsBefore.size()
           || (QStringView(fields.last()).trimmed().isEmpty() && !QStringView(fieldsBefore.last()).trimmed().isEmpty());
}

bool CWebSession::ReadUrl(const QString &url, QString &answer, const QString &userAgent, IStatusLine *status)
{
    QByteArray bytes;
    const bool ok = ReadUrl(url, bytes, userAgent, status);
    answer = AnswerText(bytes);
    // Tested before the page, because an error often comes as a web page and its number says more.
    if (ok && m_bExpectQuotes && m_nHttpStatus >= 400) {
        m_bPageRefused = true;
        m_strLastError = QStringLiteral("The server answered with the error %1 instead of quotes").arg(m_nHttpStatus);
        ShowStatus(m_strLastError);
        return false;
    }
    if (ok && m_bExpectQuotes && isWebPage(m_contentType, answer)) {
        m_bPageRefused = true;
        m_strLastError = QStringLiteral("The server answered with a web page instead of quotes");
        ShowStatus(m_strLastError);
        return false;
    }
    return ok;
}
