/*
 * Builds the portfolio tree from its text file and writes it back. LoadPortfolio reads the symbol
 * lists ahead on a worker thread, then turns the lines into group and list nodes nested by their
 * leading tabs. addSecurities fills the list nodes; SavePortfolio leaves the securities out, as
 * they come from the list files. GetNextItem gives the walking order that saving and searching
 * share. m_readAhead lends addSecurities the lists LoadPortfolio owns and must be empty once that
 * returns.
 */
#include "downloader/app/ui/CPortfolioTree.h"

#include "downloader/app/AnsiLines.h"
#include "downloader/app/CPortfolioFile.h"
#include "downloader/app/CSymbolList.h"
#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTreeWidgetItem>

namespace {

// A tree item that owns the data of its node.
class PortfolioItem : public QTreeWidgetItem
{
public:
    explicit PortfolioItem(const CTreeItemData &data) : m_data(data) { setText(0, data.text); }
    CTreeItemData m_data;
};

const QString DownloadOptions = QStringLiteral("DownloadOptions");
const QString DownloadQuotes = QStringLiteral("DownloadQuotes");

// The text of a security's node.
QString securityText(const QString &name, const QString &symbol)
{
    // SyncSecurities compares these texts with the nodes shown, so both the nodes and the
    // comparison must build them here.
    return name + QStringLiteral(" (") + symbol + u')';
}

int leadingTabs(const QString &line)
{
    int n = 0;
    while (n < line.size() && line.at(n) == u'\t')
        ++n;
    return n;
}

} // namespace

CPortfolioTree::CPortfolioTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setAllColumnsShowFocus(true);
    setObjectName(QStringLiteral("treePortfolio"));
}

CPortfolioTree::~CPortfolioTree() = default;

void CPortfolioTree::applyImage(QTreeWidgetItem *item)
{
    const CTreeItemData *data = ItemData(item);
    if (data && data->image < m_images.size())
        item->setIcon(0, m_images.at(data->image));
}

// The cast yields null for a null item as well as for one that is no PortfolioItem, so callers may
// pass either and test the result.
CTreeItemData *CPortfolioTree::ItemData(QTreeWidgetItem *item)
{
    auto *node = dynamic_cast<PortfolioItem *>(item);
    return node ? &node->m_data : nullptr;
}

QTreeWidgetItem *CPortfolioTree::InsertNode(QTreeWidgetItem *parent, const CTreeItemData &data, bool expand)
{
    auto *item = new PortfolioItem(data);
    applyImage(item);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    // expand opens the parent, not the new node: a group opens when its first child arrives with
    // expand set.
    if (expand && parent)
        parent->setExpanded(true);
    return item;
}

// Without makeNode the securities go directly under parent, and description, listData and expand
// are unused.
QTreeWidgetItem *CPortfolioTree::AddSymbolListNode(QTreeWidgetItem *parent, const QString &path, const QString &description,
                                                   bool makeNode, const CTreeItemData &listData, bool expand)
{
    QTreeWidgetItem *item = parent;
    if (makeNode) {
        CTreeItemData data = listData;
        data.kind = CTreeItemData::SymbolList;
        data.text = TextHelpers::GetFileNameFromPath(path);
        data.description = description;
        data.listPath = path;
        const bool exists = QFileInfo::exists(path);
        // A list whose file is missing still gets its node, so saving the portfolio keeps its
        // line.
        data.image = data.selectedImage = exists ? CTreeItemData::ListImage : CTreeItemData::MissingListImage;
        item = InsertNode(parent, data, expand);
    }
    addSecurities(item, path, false, QString(), QString());
    return item;
}

void CPortfolioTree::addSecurities(QTreeWidgetItem *listItem, const QString &path, bool oneFolder,
                                   const QString &oneMsFolder, const QString &oneAsciiFolder)
{
    // Lists read ahead while the portfolio loads are taken from there.
    std::unique_ptr<TickhaulApp::CSymbolList> own;
    // Outside LoadPortfolio the hash is empty and the file is read here. A list the worker could
    // not read is not in it either and is tried again; a second failure leaves the node without
    // securities.
    TickhaulApp::CSymbolList *cached = m_readAhead.value(path);
    if (!cached) {
        own = std::make_unique<TickhaulApp::CSymbolList>();
        if (!own->Read(path, true, false))
            return;
        cached = own.get();
    }
    TickhaulApp::CSymbolList &list = *cached;
    const QString msFolder = list.GetMetaStockFolder(true);
    const QString asciiFolder = list.GetAsciiFolder(true);
    for (int i = 0; i < list.GetCount(); ++i) {
        const QString symbol = list.m_arrSymbols.GetAt(i);
        // SyncSecurities must skip the same rows, or its comparison would find a difference each
        // time.
        if (symbol.isEmpty())
            continue;
        const QString letter = symbol.left(1);
        CTreeItemData data;
        data.kind = CTreeItemData::Security;
        data.text = securityText(list.m_arrNames.GetAt(i), symbol);
        data.listPath = path;
        data.image = CTreeItemData::SecurityImage;
        data.selectedImage = CTreeItemData::SelectedSecurityImage;
        // The text sub-folder goes by the list's own text setting and the file's name, as downloads
        // store it (CTreeItemData::TextFileFields).
        if (oneFolder) {
            // The common folder is split by first letter whatever the list's own setting:
            // "/data/ms" and symbol "ABC" give "/data/ms/A".
            data.metaStockFolder = oneMsFolder + u'/' + letter;
            data.asciiFolder = oneAsciiFolder;
            data.asciiByLetter = true;
        } else {
            data.metaStockFolder = list.m_bMetaStockSubDirs ? msFolder + u'/' + letter : msFolder;
            data.asciiFolder = asciiFolder;
            data.asciiByLetter = list.m_bAsciiSubDirs != 0;
        }
        InsertNode(listItem, data, false);
    }
}

bool CPortfolioTree::LoadPortfolio(const QString &path)
{
    QStringList lines;
    if (!AnsiLines::ReadLines(path, lines)) {
        if (!path.isEmpty())
            Q_EMIT failed(QStringLiteral("Failed to open the file ") + path
                        + QStringLiteral("! Perhaps the portfolio file was deleted unintentional. To create a new "
                                         "portfolio file click on \"Symbol List->Wizard\""));
        return false;
    }
    const bool expandGroups = TickhaulProfile::GetProfileInt(DownloadOptions, QStringLiteral("m_bExpandGroupItems"), 1) == 1;
    if (lines.isEmpty())
        return false;

    // Every list is read on a worker thread first, behind a progress window with Cancel. The
    // tree and the settings change only once that has finished: a cancelled load leaves the
    // portfolio shown as it was.
    std::vector<std::unique_ptr<TickhaulApp::CSymbolList>> lists;
    QStringList listPaths;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QStringList fields = lines.at(n).trimmed().split(u';');
        const QString listPath = TextHelpers::LocalPath(fields.value(1));
        if (fields.value(0) == u"1" && !listPaths.contains(listPath)) {
            listPaths << listPath;
            lists.push_back(std::make_unique<TickhaulApp::CSymbolList>());
        }
    }
    std::vector<bool> read(lists.size(), false);
    const bool finished = WorkerProgress::Run(this, QStringLiteral("Loading the symbol lists of the portfolio..."),
                                              [&](const std::atomic_bool &cancel) {
        for (size_t i = 0; i < lists.size() && !cancel; ++i)
            read[i] = lists[i]->Read(listPaths.at(qsizetype(i)), true, false);
    });
    if (!finished)
        return false;
    clear();

    // Header fields by index: 1 MetaStock format, 2 ASCII format, 3 server, 4 one common folder, 5
    // its MetaStock folder, 6 its ASCII folder. Fields that a shorter header lacks read as empty
    // strings.
    const QStringList header = lines.first().split(u';');
    QString oneMsFolder, oneAsciiFolder;
    // The portfolio's own settings overwrite the stored download settings only when
    // m_bSameForEachPortfolio is 0; with the default 1 the stored ones stay.
    if (header.size() > 1
        && TickhaulProfile::GetProfileInt(QStringLiteral("DataFolders"), QStringLiteral("m_bSameForEachPortfolio"), 1) == 0) {
        TickhaulProfile::WriteProfileString(DownloadQuotes, QStringLiteral("m_strServer"), header.value(3));
        TickhaulProfile::WriteProfileInt(DownloadOptions, QStringLiteral("m_bAsciiFormat"), TextHelpers::TextToInt(header.value(2)));
        TickhaulProfile::WriteProfileInt(DownloadOptions, QStringLiteral("m_bMetaStockFormat"), TextHelpers::TextToInt(header.value(1)));
        TickhaulProfile::WriteProfileInt(DownloadOptions, QStringLiteral("m_bStoreInOneDir"), TextHelpers::TextToInt(header.value(4)));
        oneMsFolder = header.value(5);
        oneAsciiFolder = header.value(6);
        TickhaulProfile::WriteProfileString(DownloadQuotes, QStringLiteral("m_strPortfolioMSDirectory"), oneMsFolder);
        TickhaulProfile::WriteProfileString(DownloadQuotes, QStringLiteral("m_strPortfolioAsciiDirectory"), oneAsciiFolder);
    }
    const bool oneFolder = TextHelpers::TextToInt(header.value(4)) != 0;
    // With global data-folder settings the one folders are the download settings' own.
    if (oneMsFolder.isEmpty())
        oneMsFolder = TickhaulProfile::GetProfileString(DownloadQuotes, QStringLiteral("m_strPortfolioMSDirectory"),
                                                        TextHelpers::DefaultMetaStockFolder());
    if (oneAsciiFolder.isEmpty())
        oneAsciiFolder = TickhaulProfile::GetProfileString(DownloadQuotes, QStringLiteral("m_strPortfolioAsciiDirectory"),
                                                           TextHelpers::DefaultAsciiFolder());
    oneMsFolder = TextHelpers::LocalPath(oneMsFolder);
    oneAsciiFolder = TextHelpers::LocalPath(oneAsciiFolder);
    // Only lists that were read well are lent out; lists keeps the ownership. The keys are the
    // LocalPath texts used again below: another spelling would miss and read the file once more.
    for (size_t i = 0; i < lists.size(); ++i) {
        if (read[i])
            m_readAhead.insert(listPaths.at(qsizetype(i)), lists[i].get());
    }

    // The first line's tabs count as depth 0, so a file indented throughout still starts at top
    // level: with one tab there, a line with three gets depth 2.
    const int baseDepth = lines.size() > 1 ? leadingTabs(lines.at(1)) : 0;
    bool dropTab = false;
    QTreeWidgetItem *previous = nullptr;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QString line = lines.at(n);
        line.remove(u'\r');
        line.remove(u'\n');
        // The marker makes no node. Lines after it lose one leading tab, the level it would have
        // taken: two tabs count as one.
        if (line == QString::fromUtf16(SecuritiesMarker) || line == QString::fromUtf16(SecuritiesMarker) + u';') {
            dropTab = true;
            continue;
        }
        if (dropTab && line.startsWith(u'\t'))
            line.remove(0, 1);
        if (line.isEmpty())
            continue;
        const int tabs = leadingTabs(line);
        line.remove(0, tabs);
        const int d = tabs - baseDepth;
        const int p = previous ? GetDepth(previous) : 0;
        QTreeWidgetItem *parent = nullptr;
        if (previous) {
            if (d == p) {
                parent = previous->parent();
            } else if (d > p) {
                // A line several tabs deeper still becomes a direct child of the previous node, so
                // no level is skipped.
                parent = previous;
            } else {
                parent = previous;
                // Climbs from the previous node to the new node's parent: from depth 3 to a line
                // of depth 1 takes 3 - 1 + 1 = 3 steps and ends at depth 0. Running past the root
                // leaves null, which makes a top-level node.
                for (int step = 0; step < p - d + 1 && parent; ++step)
                    parent = parent->parent();
            }
        }
        const QStringList fields = line.split(u';');
        // A line without a third field gets "Invalid" as its description, and SavePortfolio then
        // writes that out.
        const QString description = fields.size() > 2 ? fields.at(2) : QString::fromUtf16(InvalidDescription);
        if (fields.value(0) == u"0") {
            CTreeItemData data;
            data.kind = CTreeItemData::Group;
            data.text = fields.value(1);
            data.description = description;
            previous = InsertNode(parent, data, expandGroups);
        } else {
            previous = AddSymbolListNode(parent, TextHelpers::LocalPath(fields.value(1)), description, true, CTreeItemData(),
                                         expandGroups);
            // The one-folder case decides the securities' folders.
            if (oneFolder) {
                // AddSymbolListNode has already added securities with the list's own folders; they
                // are dropped and made again with the common ones. A list in m_readAhead is not
                // read from disk again for this.
                DeleteChildren(previous);
                addSecurities(previous, TextHelpers::LocalPath(fields.value(1)), true, oneMsFolder, oneAsciiFolder);
            }
        }
    }
    // The pointers die with lists at the end of this function; left in the hash, they would be
    // used by the next addSecurities for that path.
    m_readAhead.clear();
    QTreeWidgetItem *first = topLevelItem(0);
    if (expandGroups && first && !(ItemData(first) && ItemData(first)->IsSymbolList())) {
        if (QTreeWidgetItem *next = GetNextItem(first))
            scrollToItem(next);
    }
    return true;
}

bool CPortfolioTree::HasPortfolioNodes() const
{
    for (QTreeWidgetItem *item = topLevelItem(0); item; item = GetNextItem(item)) {
        const CTreeItemData *data = ItemData(item);
        if (data && !data->IsSecurity())
            return true;
    }
    return false;
}

bool CPortfolioTree::SavePortfolio(const QString &path, const QString &settings)
{
    QStringList lines{QString::fromUtf16(CPortfolioFile::Header) + settings};
    for (QTreeWidgetItem *item = topLevelItem(0); item; item = GetNextItem(item)) {
        const CTreeItemData *data = ItemData(item);
        if (!data || data->IsSecurity())
            continue;
        // One tab per level, so loading gives the same nesting back: a list inside a top-level
        // group is written as a tab, "1;", its path, ";" and its description.
        const QString tabs(GetDepth(item), u'\t');
        if (data->IsGroup())
            lines << tabs + QStringLiteral("0;") + data->text + u';' + data->description;
        else
            lines << tabs + QStringLiteral("1;") + data->listPath + u';' + data->description;
    }
    if (!AnsiLines::WriteLines(path, lines)) {
        Q_EMIT failed(QStringLiteral("Failed to open the file ") + path + u'!');
        return false;
    }
    return true;
}

int CPortfolioTree::GetDepth(QTreeWidgetItem *item) const
{
    int depth = 0;
    for (QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++depth;
    return depth;
}

// Depth-first order, a node before its children, collapsed ones included; null after the last.
// With A holding B and C, and D beside A, the walk is A, B, C, D: from C it climbs to A and takes
// A's next sibling.
QTreeWidgetItem *CPortfolioTree::GetNextItem(QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    if (item->childCount() > 0)
        return item->child(0);
    for (QTreeWidgetItem *node = item; node; node = node->parent()) {
        QTreeWidgetItem *parent = node->parent();
        const int index = parent ? parent->indexOfChild(node) : indexOfTopLevelItem(node);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        if (index + 1 < count)
            return parent ? parent->child(index + 1) : topLevelItem(index + 1);
    }
    return nullptr;
}

void CPortfolioTree::RefreshNode(QTreeWidgetItem *item)
{
    if (const CTreeItemData *data = ItemData(item)) {
        item->setText(0, data->text);
        applyImage(item);
    }
}

bool CPortfolioTree::SyncSecurities(QTreeWidgetItem *listItem)
{
    const CTreeItemData *data = ItemData(listItem);
    TickhaulApp::CSymbolList list;
    if (!data || !data->IsSymbolList() || !list.Read(data->listPath, true, false))
        return false;
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (const QString symbol = list.m_arrSymbols.GetAt(i); !symbol.isEmpty())
            texts << securityText(list.m_arrNames.GetAt(i), symbol);
    }
    // One pass matches the nodes in order against the file's texts. Nodes A, B, C against A, C
    // keep two and drop B. Against A, C, D only two of three are matched, and against B, A only
    // one of two, so the nodes are made anew.
    QList<QTreeWidgetItem *> gone;
    qsizetype kept = 0;
    for (int i = 0; i < listItem->childCount(); ++i) {
        QTreeWidgetItem *child = listItem->child(i);
        if (kept < texts.size() && child->text(0) == texts.at(kept))
            ++kept;
        else
            gone << child;
    }
    if (kept == texts.size()) {
        // Deleting an item takes it out of its parent, so the nodes are collected first: deleting
        // inside the loop would shift the indexes.
        qDeleteAll(gone);
        return !gone.isEmpty();
    }
    const QString path = data->listPath;
    DeleteChildren(listItem);
    addSecurities(listItem, path, false, QString(), QString());
    return true;
}

void CPortfolioTree::DeleteChildren(QTreeWidgetItem *item)
{
    if (item)
        qDeleteAll(item->takeChildren());
}

bool CPortfolioTree::ContainsText(const QString &itemText, const QString &text, bool wholeWord)
{
    // An empty text finds nothing (and a search for it would never move on).
    if (text.isEmpty())
        return false;
    // Digits do not count as part of a word: "ABC" is found as a whole word in "ABC1".
    const auto isWordChar = [](QChar c) { return c.isLetter() || c == u'_'; };
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = itemText.indexOf(text, from);
        if (at < 0)
            return false;
        if (!wholeWord)
            return true;
        const qsizetype end = at + text.size();
        const bool before = at > 0 && isWordChar(itemText.at(at - 1));
        const bool after = end < itemText.size() && isWordChar(itemText.at(end));
        if (!before && !after)
            return true;
        // An occurrence inside a longer word is passed over and the search goes on behind it:
        // "cat" in "concat cat" is refused at 3 and accepted at 7.
        from = end;
    }
}

QTreeWidgetItem *CPortfolioTree::FindItem(const QString &text, bool matchCase, bool wholeWord, QTreeWidgetItem *start)
{
    if (text.isEmpty() || topLevelItemCount() == 0)
        return nullptr;
    if (!start)
        start = currentItem();
    const QString wanted = matchCase ? text : text.toLower();
    // The walk wraps round to the first item and ends at the start, which is not examined.
    QTreeWidgetItem *item = start ? GetNextItem(start) : topLevelItem(0);
    for (;;) {
        if (!item) {
            if (!start)
                return nullptr;
            item = topLevelItem(0);
        }
        // Meeting start again is what ends a wrapped search without a match, so start must be an
        // item of this tree.
        if (item == start)
            return nullptr;
        const QString itemText = matchCase ? item->text(0) : item->text(0).toLower();
        if (ContainsText(itemText, wanted, wholeWord) && IsFindValid(item))
            return item;
        item = GetNextItem(item);
    }
}
