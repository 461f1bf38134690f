#pragma once

#include <QString>

#include <atomic>
#include <optional>

// The program's own version against the one its maker's server publishes.
namespace UpdateCheck {

inline constexpr char16_t OwnVersion[] = u"7.1.0.2";

struct Latest
{
    QString version;   // line 1 of the version file
    QString notes;     // every further line, each followed by "\n"
    bool IsNewer() const { return version != QString::fromUtf16(OwnVersion); }
};

// Nothing when the version file cannot be fetched, or when stop is set while it is.
std::optional<Latest> Fetch(const QString &server, const std::atomic_bool *stop = nullptr);

} // namespace UpdateCheck
