/*
 * Requests a list and cuts the answer into lines; a missing body gives an empty list.
 */
#include "downloader/quotefiles/SplitListHttpSource.h"

#include "downloader/quotefiles/HttpGet.h"

QStringList SplitListHttpSource::Fetch(Kind kind, int number)
{
    const std::optional<QByteArray> body =
        HttpGet::Fetch(SplitAnnouncements::RequestUrl(m_baseUrl, kind, number), QByteArrayLiteral("Tickhaul"));
    if (!body)
        return {};
    QStringList lines = HttpGet::Lines(*body);
    // A null QString compares equal to an empty one, so this drops the empty lines.
    lines.removeAll(QString());
    return lines;
}
