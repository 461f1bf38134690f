#pragma once

#include <QString>
#include <QStringList>

// Where the announced and past splits and dividends come from: the maker's data server in the
// program, a stand-in in tests. Fetch gives the non-empty answer lines, none on any failure.
class ISplitListSource
{
public:
    enum class Kind { Splits, Dividends };

    virtual ~ISplitListSource() = default;
    virtual QStringList Fetch(Kind kind, int number) = 0;
};

// The answer lines of the split and dividend lists: "date|company|symbol|ratio or amount",
// the date as YYYYMMDD or "N/A".
namespace SplitAnnouncements {

// The request address below the server's base address; number 0 asks for announced, 1 for past.
QString RequestUrl(const QString &baseUrl, ISplitListSource::Kind kind, int number);
// The four fields of a line, missing ones empty.
QStringList Fields(const QString &line);
// The first column: "N/A" as it stands, else the date in the user's short date format.
QString DisplayDate(const QString &dateField);
// Company, symbol and ratio of every line joined by ";", each line ended by a line break.
QString ClipboardText(const QStringList &lines);
// The ratio "a-b" as the split tool's "Ratio" and "for" numbers; a missing part is empty.
void RatioParts(const QString &ratio, QString &a, QString &b);

} // namespace SplitAnnouncements
