/*
 * Fetches a URL with libcurl into memory and cuts a body into text lines. Fetch sets up a handle
 * of its own for each call, with the proxy read afresh from the profile, and blocks until the
 * transfer ends, fails, times out or is stopped.
 */
#include "downloader/quotefiles/HttpGet.h"

#include "downloader/base/TickhaulProfile.h"
#include "platform/runtime/AnsiText.h"

#include <QStringList>

#include <curl/curl.h>

namespace HttpGet {

namespace {

const QString SectionOptions = QStringLiteral("DownloadOptions");

size_t collect(char *data, size_t size, size_t count, void *target)
{
    // libcurl hands the body over in blocks, so each is appended. Returning any count other than
    // the one received would make it abort the transfer.
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Ends the request once its stop is set.
int progress(void *stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero answer makes libcurl abort, so Fetch then returns nothing.
    return static_cast<const std::atomic_bool *>(stop)->load() ? 1 : 0;
}

} // namespace

std::optional<QByteArray> Fetch(const QString &urlText, const QByteArray &userAgent, const std::atomic_bool *stop)
{
    const QByteArray url = urlText.toUtf8();
    CURL *curl = curl_easy_init();
    if (!curl)
        return std::nullopt;
    QByteArray body;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // Seconds for the whole transfer, connecting included; a body still arriving after that is
    // given up.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    if (stop) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic_bool *>(stop));
        // libcurl calls the progress function only when this is 0; the default is 1.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    // An answer of the server's error pages is no answer either.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    struct curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    QByteArray proxy;
    if (TickhaulProfile::GetProfileInt(SectionOptions, QStringLiteral("m_bUseProxy"), 0) != 0) {
        const QString name = TickhaulProfile::GetProfileString(SectionOptions, QStringLiteral("m_strProxyName"));
        if (!name.isEmpty()) {
            proxy = (name + u':' + TickhaulProfile::GetProfileString(SectionOptions, QStringLiteral("m_strProxyPort")))
                        .toUtf8();
            curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        }
    }
    const CURLcode result = curl_easy_perform(curl);
    // libcurl does not copy the header list, so it may be freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // A body received in part is dropped here, never returned as if it were whole.
    if (result != CURLE_OK)
        return std::nullopt;
    return body;
}

QStringList Lines(const QByteArray &body)
{
    // The body is decoded whole: its encoding is the file's, not each line's.
    QStringList lines = AnsiText::decode(body).split(u'\n');
    // The text "a\r\n\r\nb\r\n" splits into "a\r", "\r", "b\r" and an empty rest, and ends as "a",
    // "" and "b".
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // The text after the last line end is a line only when it is not empty.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace HttpGet
