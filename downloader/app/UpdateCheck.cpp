/*
 * Downloads the published version file and splits it into its first line, the version, and the
 * notes below it.
 */
#include "downloader/app/UpdateCheck.h"

#include "downloader/quotefiles/HttpGet.h"

#include <QStringList>

namespace UpdateCheck {

std::optional<Latest> Fetch(const QString &server, const std::atomic_bool *stop)
{
    const std::optional<QByteArray> body = HttpGet::Fetch(server + QStringLiteral("/updates/tkh.txt"),
                                                          QByteArrayLiteral("TKH update check"), stop);
    if (!body)
        return std::nullopt;
    const QStringList lines = HttpGet::Lines(*body);
    Latest latest;
    // value(0) yields an empty version when the answer has no lines, so only a failed download
    // gives nothing.
    latest.version = lines.value(0);
    for (qsizetype i = 1; i < lines.size(); ++i)
        latest.notes += lines.at(i) + u'\n';
    return latest;
}

} // namespace UpdateCheck
