#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The file names, or sub-folder names, of one folder that match a wildcard pattern, in the
// order the folder lists them. The folder text is joined to the pattern as it stands, so it
// normally ends with a separator.
class genFileList
{
public:
    void setDirectory(const QString &folder) { m_folder = folder; }
    void setSpec(const QString &pattern) { m_pattern = pattern; }
    void setDirList(bool folders) { m_folders = folders; }

    void SetupFilenames();
    int32_t TotFiles() const { return int32_t(m_names.size()); }
    // nFileNo from 1 to TotFiles(); outside that range throws RtException (error 9) for the
    // caller's ErrorScope step.
    QString FileName(int32_t nFileNo) const;
    bool isEmpty() const { return m_names.isEmpty(); }
    const QStringList &names() const { return m_names; }

private:
    QString m_folder;
    QString m_pattern;
    bool m_folders = false;
    QStringList m_names;
};
