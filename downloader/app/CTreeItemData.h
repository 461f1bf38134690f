#pragma once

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
    QString asciiFolder;
    int image = GroupImage;
    int selectedImage = GroupImage;

    bool IsGroup() const { return kind == Group; }
    bool IsSymbolList() const { return kind == SymbolList; }
    bool IsSecurity() const { return kind == Security; }
};
