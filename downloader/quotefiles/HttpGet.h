#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One fresh HTTP GET through the proxy of the download options when they ask for one; the
// requests of the maker's server (lists, updates, splits, look-ups) go through here.
namespace HttpGet {

// The answer's body; nothing when the server cannot be reached or answers with an error.
std::optional<QByteArray> Fetch(const QString &url, const QByteArray &userAgent);
// The body's lines without line ends; empty lines are kept.
QStringList Lines(const QByteArray &body);

} // namespace HttpGet
