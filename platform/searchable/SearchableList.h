#pragma once

#include <QWidget>

#include <cstdint>

class QLineEdit;
class QListView;
class QSortFilterProxyModel;
class QStandardItemModel;

// A list with a search box above it: what the user types narrows the list to the entries
// containing it. Each entry carries a text and a 32-bit item data.
class SearchableList : public QWidget
{
    Q_OBJECT

public:
    explicit SearchableList(QWidget *parent = nullptr);

    int addEntry(const QString &text, int32_t itemData);   // answers the entry's position
    void clearEntries();
    int count() const;
    QString entryText(int index) const;
    int32_t entryData(int index) const;
    int findEntryData(int32_t itemData) const;

    // Positions among all entries, whether or not the filter shows them; -1 for none.
    int currentIndex() const;
    void setCurrentIndex(int index);
    QList<int> selectedIndexes() const;
    void setMultiSelection(bool multi);

    void setFilterText(const QString &text);
    QString filterText() const;
    int filteredCount() const;

    // What Enter in the search box says when the typed text names no entry.
    void setNoMatchMessage(const QString &text, const QString &title);

    QLineEdit *searchBox() const { return m_search; }
    QListView *view() const { return m_view; }

Q_SIGNALS:
    void currentChanged(int index);
    void itemActivated(int index);
    // The user typed an entry's text into the search box and pressed Enter: that entry alone is
    // now selected.
    void itemEntered(int index);

private:
    int toSource(const QModelIndex &proxyIndex) const;
    void enterTyped();

    QStandardItemModel *m_model = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_view = nullptr;
    QString m_noMatchText;
    QString m_noMatchTitle;
};
