#pragma once

#include "downloader/quotefiles/QuoteListFields.h"

#include <QFileInfo>
#include <QString>

// What a node of the portfolio tree stands for: a group, a symbol list or one security of a
// list, with the folders where that security's quotes lie.
struct CTreeItemData
{
    enum Kind { Group = 0, SymbolList = 1, Security = 2 };
    // Indexes into the main window's tree images.
    enum Image { GroupImage = 0, ListImage = 1, MissingListImage = 2, SecurityImage = 3, SelectedSecurityImage = 7 };

    Kind kind = Group;
    QString text;           // display text
    QString description;
    QString listPath;       // the symbol-list file of a list or of a security's list
    QString metaStockFolder;
    QString asciiFolder;    // the list's text folder, which has a sub-folder per letter when asciiByLetter
    bool asciiByLetter = false;
    int image = GroupImage;
    int selectedImage = GroupImage;

    bool IsGroup() const { return kind == Group; }
    bool IsSymbolList() const { return kind == SymbolList; }
    bool IsSecurity() const { return kind == Security; }
    bool ListFileExists() const { return QFileInfo::exists(listPath); }

    void SetGroup(const QString &name, const QString &groupDescription)
    {
        text = name;
        description = groupDescription;
        image = selectedImage = GroupImage;
        kind = Group;
    }
    void SetSymbolList(const QString &path, const QString &listDescription)
    {
        text = QFileInfo(path).fileName();
        listPath = path;
        description = listDescription;
        image = selectedImage = ListFileExists() ? ListImage : MissingListImage;
        kind = SymbolList;
    }
    void SetSecurity(const QString &securityText, const QString &list, const QString &msFolder, const QString &textFolder)
    {
        text = securityText;
        listPath = list;
        metaStockFolder = msFolder;
        asciiFolder = textFolder;
        image = SecurityImage;
        selectedImage = SelectedSecurityImage;
        kind = Security;
    }
    // The symbol of a security node "Name (SYMBOL)": the text in the last brackets, as names may
    // hold brackets of their own ("Berkshire (Class B) (BRK-B)"); a node without brackets (an
    // opened MetaStock folder's) is the symbol alone.
    static QString SymbolOfText(const QString &nodeText)
    {
        const qsizetype open = nodeText.lastIndexOf(u'(');
        if (open < 0)
            return nodeText;
        const qsizetype close = nodeText.indexOf(u')', open);
        return nodeText.mid(open + 1, (close < 0 ? nodeText.size() : close) - open - 1);
    }
    QString GetSymbol() const { return SymbolOfText(text); }
    // The fields the security's text file is named by, as the downloads of its list name it (the
    // interval aside: a list may be downloaded with any).
    QuoteListFields TextFileFields() const
    {
        QuoteListFields fields;
        fields.m_strTextFolder = asciiFolder;
        fields.m_bTextByLetter = asciiByLetter;
        fields.m_strListFile = listPath;
        return fields;
    }
};
