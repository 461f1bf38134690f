/*
 * Keeps all entries in a source model and shows them through a case-insensitive filter proxy
 * driven by the search box. Callers deal in source rows and the view in proxy rows; toSource and
 * setCurrentIndex translate between the two. Typing changes the filter, while Enter goes to
 * enterTyped, which picks an entry, empties the search box, selects the entry and then emits
 * itemEntered.
 */
#include "platform/searchable/SearchableList.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// Lies in the range Qt leaves to applications, so the stored number does not collide with the
// item's text.
constexpr int DataRole = Qt::UserRole + 1;
}

SearchableList::SearchableList(QWidget *parent)
    : QWidget(parent)
    , m_model(new QStandardItemModel(this))
    , m_filter(new QSortFilterProxyModel(this))
    , m_search(new QLineEdit(this))
    , m_view(new QListView(this))
{
    m_filter->setSourceModel(m_model);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_view->setModel(m_filter);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_search->setClearButtonEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_search);
    layout->addWidget(m_view);
    setFocusProxy(m_search);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setFilterFixedString(text);
    });
    // setModel gives the view its selection model, so this must come after it; another setModel
    // call would leave the connection on the old selection model.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { Q_EMIT currentChanged(toSource(current)); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { enterTyped(); });
    connect(m_view, &QListView::activated, this,
            [this](const QModelIndex &index) { Q_EMIT itemActivated(toSource(index)); });
}

int SearchableList::addEntry(const QString &text, int32_t itemData)
{
    auto *item = new QStandardItem(text);
    item->setData(QVariant::fromValue(itemData), DataRole);
    // The model takes ownership of the item, so nothing here deletes it.
    m_model->appendRow(item);
    return m_model->rowCount() - 1;
}

void SearchableList::clearEntries()
{
    m_model->removeRows(0, m_model->rowCount());
}

int SearchableList::count() const
{
    return m_model->rowCount();
}

QString SearchableList::entryText(int index) const
{
    return index >= 0 && index < count() ? m_model->item(index)->text() : QString();
}

int32_t SearchableList::entryData(int index) const
{
    // A position out of range gives 0, which looks the same as an entry whose data is 0.
    return index >= 0 && index < count() ? m_model->item(index)->data(DataRole).toInt() : 0;
}

int SearchableList::findEntryData(int32_t itemData) const
{
    // Goes in source order, so of several entries with equal data the first is found.
    for (int i = 0; i < count(); ++i) {
        if (entryData(i) == itemData)
            return i;
    }
    return -1;
}

int SearchableList::currentIndex() const
{
    return toSource(m_view->currentIndex());
}

void SearchableList::setCurrentIndex(int index)
{
    if (index < 0 || index >= count()) {
        // Drops the current entry as well as the selection, so currentIndex() answers -1
        // afterwards.
        m_view->selectionModel()->clear();
        return;
    }
    // A pick the filter hides would be lost: show every entry first.
    QModelIndex proxy = m_filter->mapFromSource(m_model->index(index, 0));
    if (!proxy.isValid()) {
        m_search->clear();
        // Clearing the box emits textChanged at once, so the filter is already empty here and the
        // row can be mapped.
        proxy = m_filter->mapFromSource(m_model->index(index, 0));
    }
    m_view->selectionModel()->setCurrentIndex(proxy, QItemSelectionModel::ClearAndSelect);
}

QList<int> SearchableList::selectedIndexes() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes())
        rows.append(toSource(index));
    // The selection model lists indexes by its own ranges; sorting gives callers ascending
    // positions.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SearchableList::setMultiSelection(bool multi)
{
    m_view->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                                   : QAbstractItemView::SingleSelection);
}

void SearchableList::setFilterText(const QString &text)
{
    // Goes through the search box, so textChanged updates the filter just as typing does.
    m_search->setText(text);
}

QString SearchableList::filterText() const
{
    return m_search->text();
}

int SearchableList::filteredCount() const
{
    return m_filter->rowCount();
}

void SearchableList::setNoMatchMessage(const QString &text, const QString &title)
{
    m_noMatchText = text;
    m_noMatchTitle = title;
}

// The entry whose whole text was typed, letter case aside; else the only one the text leaves
// in view.
void SearchableList::enterTyped()
{
    const QString typed = m_search->text().trimmed();
    if (typed.isEmpty())
        return;
    int entered = -1;
    // A whole-text match comes before the filter's result: with entries Log and Logbook, typing
    // "log" leaves both in view, yet Log is entered.
    for (int i = 0; i < count() && entered < 0; ++i)
        if (entryText(i).compare(typed, Qt::CaseInsensitive) == 0)
            entered = i;
    if (entered < 0 && m_filter->rowCount() == 1)
        entered = toSource(m_filter->index(0, 0));
    if (entered < 0) {
        if (!m_noMatchText.isEmpty())
            QMessageBox::warning(this, m_noMatchTitle, m_noMatchText);
        // Selects the rejected text so that the next key typed replaces it.
        m_search->selectAll();
        return;
    }
    // entered is a source row, so it stays right when clearing the box brings the hidden rows
    // back.
    m_search->clear();
    setCurrentIndex(entered);
    Q_EMIT itemEntered(entered);
}

int SearchableList::toSource(const QModelIndex &proxyIndex) const
{
    return proxyIndex.isValid() ? m_filter->mapToSource(proxyIndex).row() : -1;
}
