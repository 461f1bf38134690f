#include "downloader/app/AnsiLines.h"

#include "platform/runtime/AnsiText.h"

#include <QFile>
#include <QSaveFile>

namespace AnsiLines {

bool ReadLines(const QString &path, QStringList &lines)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QString text = AnsiText::decode(file.readAll());
    lines = text.split(u'\n');
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return true;
}

bool WriteLines(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    const QByteArray bytes = AnsiText::encodeFile(text);
    // The write is buffered: a full disk shows only at the flush, which commit does not check
    // before it puts the file, cut short, in the list's place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace AnsiLines
