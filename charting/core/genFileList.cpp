#include "charting/core/genFileList.h"

#include "charting/core/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Windows wildcards: without case, and "*.*" also matches names without a dot.
QRegularExpression wildcard(QString pattern)
{
    if (pattern.isEmpty() || pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                  pattern, QRegularExpression::UnanchoredWildcardConversion),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

void genFileList::SetupFilenames()
{
    m_names.clear();
    QString spec = m_folder;
    spec.replace(u'\\', u'/');
    QString pattern = m_pattern;
    if (pattern.isEmpty() && !m_folders)
        pattern = QStringLiteral("*.*");
    spec += pattern;
    const qsizetype slash = spec.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : spec.left(slash + 1);
    const QString namePattern = slash < 0 ? spec : spec.mid(slash + 1);
    if (namePattern.contains(u'/'))
        return;   // a bad file name: an empty list

    QRegularExpression match = wildcard(namePattern);
    if (!match.isValid())
        return;
    match.setPattern(u'^' + match.pattern() + u'$');
    const QDir dir(folder);
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (m_folders)
        filters |= QDir::Dirs;
    const QFileInfoList entries = dir.entryInfoList(filters, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isHidden() || !match.match(entry.fileName()).hasMatch())
            continue;
        if (m_folders && !entry.isDir())
            continue;
        m_names.append(entry.fileName());
    }
}

QString genFileList::FileName(int32_t nFileNo) const
{
    if (nFileNo < 1 || nFileNo > m_names.size())
        throw RtException(RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
    return m_names[nFileNo - 1];
}
