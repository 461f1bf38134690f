#pragma once

#include <QString>

// The session log CVN.log in the log folder. Every line opens and closes the file, so other
// programs may read it between lines; nothing here ever reports a failure.
namespace LogFile {

inline constexpr char16_t kLogFileName[] = u"CVN.log";

// Appends the text and CR LF. Before a log folder is set the line is lost, so the old-log
// clean-up can never run on a folder that is not the program's own.
void WriteLogLine(const QString &text);
// The log folder followed by the file name.
QString LogFilePath();

// The folder, as start-up gives it (ending with a separator); kept by Utilities::LogFileLocation.
void setLogFolder(const QString &folder);
QString logFolder();
void setRegistryAppName(const QString &name);

} // namespace LogFile
