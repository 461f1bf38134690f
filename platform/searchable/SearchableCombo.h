#pragma once

#include <QComboBox>

#include <cstdint>

class QSortFilterProxyModel;
class QCompleter;

// A drop-down list that narrows its entries to those containing what the user types. Each
// entry carries a text and a 32-bit item data, as the pickers and option lists fill them.
class SearchableCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit SearchableCombo(QWidget *parent = nullptr);

    // Adds an entry (at its sorted place when sorted) and answers its position.
    int addEntry(const QString &text, int32_t itemData);
    int newIndex() const { return m_newIndex; }            // position of the last added entry
    int32_t entryData(int index) const;                     // 0 for a position out of range
    void setEntryData(int index, int32_t itemData);
    int findEntryData(int32_t itemData) const;              // first position, -1 when none
    void clearEntries();

    // Entries are kept in text order (without case) as they are added.
    void setSorted(bool sorted) { m_sorted = sorted; }
    bool isSorted() const { return m_sorted; }

    // Only entries of the list may be chosen: leaving the box with other text restores the
    // selection, after the no-match message when one is set.
    void setLimitToList(bool limit) { m_limitToList = limit; }
    bool limitToList() const { return m_limitToList; }
    void setNoMatchMessage(const QString &text, const QString &title);
    QString noMatchText() const { return m_noMatchText; }
    QString noMatchTitle() const { return m_noMatchTitle; }

    // Clears the typed filter and the text, keeping the entries; nothing is selected.
    void reset();
    // Selects the entry whose text is the box's text (letter case aside); with none, nothing is
    // selected and the typed text stays in the box, for the caller to read.
    void selectEntryOfText();
    // Takes the current entries over after a refill: the shown text follows the selection.
    void refreshList();

    // The text typed so far narrows the drop-down list to entries containing it.
    QString filterText() const;
    int filteredCount() const;

    // The list drops down at least as wide as its widest entry, within the screen.
    void showPopup() override;

Q_SIGNALS:
    // The user picked an entry (from the list, by completion or by Enter).
    void itemSelected(int index);
    // The user left the box with text matching no entry of a list limited to its entries.
    void noMatch(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void onTextEdited(const QString &text);
    void onCompleterActivated(const QModelIndex &proxyIndex);
    bool commitTypedText(bool showMessage);
    void showTextStart();

    QSortFilterProxyModel *m_filter = nullptr;
    QCompleter *m_completer = nullptr;
    int m_newIndex = -1;
    bool m_sorted = false;
    bool m_limitToList = false;
    bool m_inCommit = false;
    QString m_noMatchText;
    QString m_noMatchTitle;
};
