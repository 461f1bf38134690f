#include "downloader/quotefiles/TextFileNaming.h"

#include <vector>

QString TextFileNaming::Template() const
{
    const QString dotted = extension.isEmpty() || extension.startsWith(u'.') ? extension : u'.' + extension;
    // A typed name that holds no extension of its own takes the one the window shows.
    if (layout == Typed)
        return TypedNameHasExtension() ? typedName : typedName + dotted;
    QString t;
    if (layout == PerSecurity) {
        if (symbol)
            t = QStringLiteral("<SYMBOL>");
        if (name)
            t = QStringLiteral("<NAME>") + (symbol ? QStringLiteral("_<SYMBOL>") : QString());
        if (date)
            t += QStringLiteral("_<DATE>");
    } else {
        t = listName ? QStringLiteral("<DLLIST>_<DATE>") : QStringLiteral("<DATE>");
    }
    if (interval)
        t += QStringLiteral("_<INTERVAL>");
    return t + (dotted.isEmpty() ? QStringLiteral(".") : dotted);
}

bool TextFileNaming::TypedNameHasExtension() const
{
    return typedName.contains(u'.');
}

void TextFileNaming::TakeTemplate(const QString &nameTemplate)
{
    const qsizetype dot = nameTemplate.indexOf(u'.');
    const QString found = dot >= 0 ? nameTemplate.mid(dot) : QString();
    // The options always end the name with an extension: each way they can be set is tried.
    if (!found.isEmpty()) {
        std::vector<TextFileNaming> candidates;
        for (const bool withInterval : {false, true}) {
            TextFileNaming candidate = *this;
            candidate.extension = found;
            candidate.interval = withInterval;
            candidate.layout = PerDay;
            for (const bool withList : {false, true}) {
                candidate.listName = withList;
                candidates.push_back(candidate);
            }
            candidate.listName = listName;
            candidate.layout = PerSecurity;
            for (const auto &[withSymbol, withName] : {std::pair{true, false}, {false, true}, {true, true}}) {
                for (const bool withDate : {false, true}) {
                    candidate.symbol = withSymbol;
                    candidate.name = withName;
                    candidate.date = withDate;
                    candidates.push_back(candidate);
                }
            }
        }
        for (const TextFileNaming &candidate : candidates) {
            if (candidate.Template() == nameTemplate) {
                *this = candidate;
                return;
            }
        }
    }
    // The extension field shows what the name ends in: nothing where the typed name has none.
    extension = found;
    layout = Typed;
    typedName = nameTemplate;
}
