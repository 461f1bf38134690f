#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

// One fresh HTTP GET through the proxy of the download options when they ask for one; the
// requests of the maker's server (lists, updates, splits, look-ups) go through here.
namespace HttpGet {

// The answer's body; nothing when the server cannot be reached or answers with an error, or
// when stop is given and set while the request runs (it is looked at about once a second).
std::optional<QByteArray> Fetch(const QString &url, const QByteArray &userAgent, const std::atomic_bool *stop = nullptr);
// The body's lines without line ends; empty lines are kept.
QStringList Lines(const QByteArray &body);

} // namespace HttpGet
