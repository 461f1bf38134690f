/*
 * Lists splits and dividends on four tabs and lets the user open the split dialog for a selected
 * row. Rows come from the split list source as text lines: fetch() drops empty ones, and Fill()
 * breaks the rest into columns, copies them to the clipboard and refreshes the button. The first
 * load waits until the dialog is shown, while later loads follow tab changes. Sorting only
 * rearranges rows already in the list.
 */
#include "downloader/quotefiles/ui/CDlgAnnouncedSplits.h"

#include "downloader/quotefiles/ui/CDlgMakeSplit.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order matters: OnTabChanged() derives both the kind of list and its number from the tab
// index.
const char *const TabTexts[] = {"Announced Splits", "Past Splits", "Announced Dividends", "Past Dividends"};

} // namespace

// Nothing is fetched here. The source is used again at each tab change, so it must stay valid as
// long as the dialog is in use.
CDlgAnnouncedSplits::CDlgAnnouncedSplits(ISplitListSource *source, const QStringList &lines, QWidget *parent)
    : QDialog(parent)
    , m_source(source)
    , m_handedLines(lines)
{
    setWindowTitle(QString::fromLatin1(TabTexts[0]));
    m_tabs = new QTabBar(this);
    for (const char *text : TabTexts)
        m_tabs->addTab(QString::fromLatin1(text));
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setSectionsClickable(true);
    m_splitButton = new QPushButton(QStringLiteral("Perform &split"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_splitButton);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(520, 400);

    // Connected after the tabs are added, because adding the first tab to an empty bar emits
    // currentChanged and would start a fetch during construction.
    connect(m_tabs, &QTabBar::currentChanged, this, &CDlgAnnouncedSplits::OnTabChanged);
    connect(m_splitButton, &QPushButton::clicked, this, &CDlgAnnouncedSplits::OnPerformSplit);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnPerformSplit(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CDlgAnnouncedSplits::updateButton);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &CDlgAnnouncedSplits::OnColumnClick);
    setColumns(false);
    updateButton();
}

void CDlgAnnouncedSplits::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_bInitialized)
        return;
    // Set before Fill(), whose message box runs its own event loop, so a further show event cannot
    // start the first load again.
    m_bInitialized = true;
    // Lines handed to the constructor replace only this first fetch; returning to the first tab
    // later asks the source.
    Fill(m_handedLines.isEmpty() ? fetch(ISplitListSource::Kind::Splits, 0) : m_handedLines);
}

QStringList CDlgAnnouncedSplits::fetch(ISplitListSource::Kind kind, int number)
{
    if (!m_source)
        return {};
    QStringList lines = m_source->Fetch(kind, number);
    // A null QString equals an empty one, so this removes all blank lines and a reply of nothing
    // but blanks counts as empty in Fill().
    lines.removeAll(QString());
    return lines;
}

void CDlgAnnouncedSplits::setColumns(bool dividends)
{
    m_list->clear();
    m_list->setHeaderLabels(dividends ? QStringList{QStringLiteral("Ex-Date"), QStringLiteral("Company Name"),
                                                    QStringLiteral("Symbol"), QStringLiteral("Amount")}
                                      : QStringList{QStringLiteral("Date"), QStringLiteral("Company Name"),
                                                    QStringLiteral("Symbol"), QStringLiteral("Ratio")});
    const int widths[] = {100, 200, 80, 60};
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, widths[i]);
}

void CDlgAnnouncedSplits::OnTabChanged(int tab)
{
    if (tab < 0)
        return;
    const bool dividends = tab >= 2;
    setColumns(dividends);
    setWindowTitle(QString::fromLatin1(TabTexts[tab]));
    // The remainder picks the list within its kind: tab 1 gives Splits with number 1, tab 2 gives
    // Dividends with 0, and tab 3 gives Dividends with 1.
    Fill(fetch(dividends ? ISplitListSource::Kind::Dividends : ISplitListSource::Kind::Splits, tab % 2));
}

void CDlgAnnouncedSplits::Fill(const QStringList &lines)
{
    m_list->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QString &line : lines) {
        const QStringList fields = SplitAnnouncements::Fields(line);
        // Fields() has to return at least four entries for every line, since at() does no recovery
        // for a missing index.
        auto *item = new QTreeWidgetItem({SplitAnnouncements::DisplayDate(fields.at(0)), fields.at(1), fields.at(2),
                                          fields.at(3)});
        item->setIcon(0, icon);
        m_list->addTopLevelItem(item);
    }
    QApplication::clipboard()->setText(SplitAnnouncements::ClipboardText(lines));
    updateButton();
    // An empty list is treated as a failed fetch. The box comes last, so the cleared list and
    // updated button are already in place behind it.
    if (lines.isEmpty())
        UiPrompts::Message(this, QMessageBox::Critical,
                           QStringLiteral("Could not connect to the Internet! Please connect to the Internet and try it "
                                          "again."));
}

void CDlgAnnouncedSplits::updateButton()
{
    m_splitButton->setEnabled(!m_list->selectedItems().isEmpty());
}

void CDlgAnnouncedSplits::OnPerformSplit()
{
    // Double-clicks arrive here without passing through the button, so its disabled state alone
    // does not guarantee a selection.
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    CDlgMakeSplit dialog(this);
    dialog.m_strSymbol = selected.first()->text(2);
    SplitAnnouncements::RatioParts(selected.first()->text(3), dialog.m_strRatioA, dialog.m_strRatioB);
    runSplitDialog(dialog);
}

int CDlgAnnouncedSplits::runSplitDialog(CDlgMakeSplit &dialog)
{
    return dialog.exec();
}

void CDlgAnnouncedSplits::OnColumnClick(int column)
{
    // One direction flag serves all columns and flips on each click, so moving to another column
    // also reverses the order.
    m_bAscending = !m_bAscending;
    QList<QTreeWidgetItem *> items;
    // takeTopLevelItem() passes ownership to the caller, which keeps the items alive while they
    // are sorted; clear() would delete them.
    while (m_list->topLevelItemCount() > 0)
        items.append(m_list->takeTopLevelItem(0));
    const bool ascending = m_bAscending;
    std::stable_sort(items.begin(), items.end(), [column, ascending](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        const int order = a->text(column).compare(b->text(column), Qt::CaseInsensitive);
        // Both directions use a strict comparison, as the sort requires. Negating the ascending
        // test would report equal texts as ordered before each other; as written, they keep their
        // previous relative order.
        return ascending ? order < 0 : order > 0;
    });
    m_list->addTopLevelItems(items);
    updateButton();
}
