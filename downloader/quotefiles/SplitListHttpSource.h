#pragma once

#include "downloader/quotefiles/SplitAnnouncements.h"

#include <QString>

// Fetches the split and dividend lists from the maker's data server over HTTP, always fresh,
// through the proxy of the download options when they ask for one.
class SplitListHttpSource : public ISplitListSource
{
public:
    explicit SplitListHttpSource(const QString &baseUrl) : m_baseUrl(baseUrl) {}

    QStringList Fetch(Kind kind, int number) override;

private:
    QString m_baseUrl;
};
