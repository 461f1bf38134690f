#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class JetDatabase;

// The stored settings of the TC2000, AmiBroker and text-file sources as the set-up window
// reads and writes them in the program's database.
namespace OutsideSourceSettings {

constexpr int32_t kTC2000Stocks = 1;
constexpr int32_t kTC2000MutualFunds = 2;

struct TC2000Entry
{
    QString text;
    int32_t id = 0;
    bool include = false;
};

struct TC2000Settings
{
    std::vector<TC2000Entry> entries;
    int32_t type = kTC2000Stocks;
};

// The listed types in id order ("name (type text)"), and the stored type: 2 only when 2 is stored.
TC2000Settings LoadTC2000List(JetDatabase &db, const std::function<QString(int32_t)> &typeString);
// Writes every listed type's include mark and, when given, the type.
bool SaveTC2000(JetDatabase &db, const std::vector<TC2000Entry> &entries, std::optional<int32_t> type);

QString LoadAmiBroker(JetDatabase &db);
// True when the trimmed path differed, ignoring case, from the stored one and was written
// (Null for an empty path).
bool SaveAmiBroker(JetDatabase &db, const QString &boxText);
// A file that exists and is named broker.workspace in any letter case.
bool isAmiBrokerWorkspace(const QString &path);

struct TextFileSettings
{
    QString folder;
    QString formatName;
};
TextFileSettings LoadTextFileSettings(JetDatabase &db);
// The folder as a cleaned absolute path with a trailing separator (empty stays empty), and
// the format's file name.
bool SaveTextFileSettings(JetDatabase &db, const QString &folderText, const QString &formatName);
QString formatFolder(const QString &folderText);

} // namespace OutsideSourceSettings
