#pragma once

#include <QString>

// The file-name options of the text format window and the file-name template they make: a file
// for each security (named by its symbol, its name or both, dated or not), a file for each day
// (named by the date, after the symbol list's name or alone), or one name as the user typed it,
// with the extension field's extension where the typed name has none. The members start as the
// window's defaults.
struct TextFileNaming
{
    enum Layout { PerSecurity = 0, PerDay = 1, Typed = 2 };

    int layout = PerSecurity;
    bool symbol = true;       // per security
    bool name = false;        // per security, before the symbol
    bool date = false;        // per security, after the symbol and the name
    bool listName = true;     // per day, before the date
    bool interval = false;    // per security and per day, last
    QString typedName;        // the whole template of a typed name
    QString extension = QStringLiteral("txt");   // with or without its "."

    QString Template() const;
    bool TypedNameHasExtension() const;
    // Takes the layout and options that make the template, the extension being the text from
    // its first "."; a template that no options make is a typed name, kept as it is. Options of
    // the other layouts stay as they were, so that switching layout brings none of this
    // template's parts along.
    void TakeTemplate(const QString &nameTemplate);
};
