#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The work behind the data tools' dialogs, kept apart from the windows so it runs and is tested
// without them.
namespace MetaStockTools {

// Splits one security's records in one MetaStock folder (a new shares for b old: prices times
// b / a, volumes times a / b), within the dates when both are given. False with the library's
// text in errorText when the folder or security fails.
bool SplitSecurity(const QString &symbol, const QString &name, const QString &metaStockFolder, double a, double b,
                   const QString &startDate, const QString &endDate, QString *errorText);
// The same split of the security's text quote file in textFolder (once, whatever the number of
// MetaStock folders split with it). False when the file cannot be split.
bool SplitTextFile(const QString &symbol, const QString &name, const QString &textFolder, const QString &formatPath,
                   double a, double b, const QString &startDate, const QString &endDate);
// A split ratio must be two positive finite numbers; 0 or text would corrupt every price.
bool IsValidSplitRatio(double a, double b);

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
