#pragma once

#include "downloader/app/CTreeItemData.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QTreeWidget>

class QTreeWidgetItem;
namespace TickhaulApp { class CSymbolList; }

// The main window's tree of a portfolio file: groups and symbol lists as the file nests them,
// each list expanded into its securities, read from the list files.
class CPortfolioTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CPortfolioTree(QWidget *parent = nullptr);
    ~CPortfolioTree() override;

    static constexpr char16_t SecuritiesMarker[] = u"0;Securities";
    static constexpr char16_t InvalidDescription[] = u"Invalid";

    // Replaces the tree by the portfolio file; false (with a message for a non-empty path)
    // when it cannot be read, and when the user cancels the loading: the tree then stays.
    bool LoadPortfolio(const QString &path);
    // Whether the tree holds a group or a symbol list, the nodes a portfolio file keeps.
    bool HasPortfolioNodes() const;
    // False when the file cannot be written; the message has been shown.
    bool SavePortfolio(const QString &path, const QString &settings);
    QTreeWidgetItem *InsertNode(QTreeWidgetItem *parent, const CTreeItemData &data, bool expand);
    QTreeWidgetItem *AddSymbolListNode(QTreeWidgetItem *parent, const QString &path, const QString &description,
                                       bool makeNode, const CTreeItemData &listData, bool expand);
    virtual QTreeWidgetItem *FindItem(const QString &text, bool matchCase, bool wholeWord, QTreeWidgetItem *start);
    virtual bool IsFindValid(QTreeWidgetItem *) const { return true; }
    int GetDepth(QTreeWidgetItem *item) const;
    QTreeWidgetItem *GetNextItem(QTreeWidgetItem *item) const;
    void DeleteChildren(QTreeWidgetItem *item);
    // Shows the node's text and image again after its data changed.
    void RefreshNode(QTreeWidgetItem *item);
    // Gives a symbol-list node the securities its file names now, where they differ from its
    // nodes': the nodes of securities that left the list go and the others stay as they are;
    // where the list also gained or reordered securities, its nodes are made anew. Whether the
    // node's securities changed; a list that cannot be read leaves them as they are.
    bool SyncSecurities(QTreeWidgetItem *listItem);

    // The images of the nodes, by the indexes the node data names.
    void SetImages(const QList<QIcon> &images) { m_images = images; }

    // The node's data; null for an item without data.
    static CTreeItemData *ItemData(QTreeWidgetItem *item);
    // Whole-word rule of the search: neighbours of an occurrence are neither letters nor "_".
    static bool ContainsText(const QString &itemText, const QString &text, bool wholeWord);

Q_SIGNALS:
    // A message for the user (text, error icon).
    void failed(const QString &message);

private:
    void addSecurities(QTreeWidgetItem *listItem, const QString &path, bool oneFolder, const QString &oneMsFolder,
                       const QString &oneAsciiFolder);
    void applyImage(QTreeWidgetItem *item);

    QList<QIcon> m_images;
    QHash<QString, TickhaulApp::CSymbolList *> m_readAhead;   // only while a portfolio loads
};
