#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The work behind the data tools' dialogs, kept apart from the windows so it runs and is tested
// without them.
namespace MetaStockTools {

// Splits one security's records in one MetaStock folder (a new shares for b old: prices times
// b / a, volumes times a / b), and first its text quote file when textFolder is given. False with
// the library's text in errorText when the folder or security fails.
bool SplitSecurity(const QString &symbol, const QString &name, const QString &metaStockFolder, double a, double b,
                   const QString &startDate, const QString &endDate, const QString &textFolder,
                   const QString &formatPath, QString *errorText);

// Options of a conversion of MetaStock folders to text files.
struct ConversionOptions
{
    QString metaStockFolder;
    bool includeSubfolders = false;
    QString textFolder;
    QString formatFile;
    bool splitInSubfolders = false;
    bool overwrite = true;
    bool dateRange = false;
    int startDate = 0;
    int endDate = 0;
};

struct ConversionProgress
{
    std::function<void(const QString &title)> folderStarted;
    std::function<void(int done, int total, const QString &text)> securityStarted;
};

// Writes every security of the folder (and its sub-folders) into text quote files; the folders
// that could not be opened are returned, so the final message can name them.
QStringList ConvertToText(const ConversionOptions &options, const ConversionProgress &progress,
                          const std::atomic_bool *cancel = nullptr);

} // namespace MetaStockTools
