#include "platform/searchable/SearchableCombo.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QSortFilterProxyModel>

#include <algorithm>

SearchableCombo::SearchableCombo(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);

    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(model());
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setFilterKeyColumn(0);

    // The completer shows the proxy as it stands; the proxy does the narrowing, so the
    // combo's own positions never move while the user types.
    m_completer = new QCompleter(m_filter, this);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    lineEdit()->setCompleter(m_completer);

    connect(lineEdit(), &QLineEdit::textEdited, this, &SearchableCombo::onTextEdited);
    connect(m_completer, QOverload<const QModelIndex &>::of(&QCompleter::activated), this,
            &SearchableCombo::onCompleterActivated);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        m_filter->setFilterFixedString(QString());
        Q_EMIT itemSelected(index);
    });
    connect(this, &QComboBox::currentIndexChanged, this, &SearchableCombo::showTextStart);
}

// A selected text longer than the box shows its start, not its end. While the box has the
// focus the whole text is marked as well, so that typing replaces it, as with a desktop's
// drop-down box.
void SearchableCombo::showTextStart()
{
    QLineEdit *edit = lineEdit();
    if (hasFocus() && !edit->text().isEmpty())
        edit->setSelection(int(edit->text().size()), -int(edit->text().size()));
    else
        edit->setCursorPosition(0);
}

int SearchableCombo::addEntry(const QString &text, int32_t itemData)
{
    int position = count();
    if (m_sorted) {
        position = 0;
        while (position < count()
               && QString::compare(itemText(position), text, Qt::CaseInsensitive) <= 0)
            ++position;
    }
    const QSignalBlocker block(this);
    const int selected = currentIndex();
    insertItem(position, text, QVariant::fromValue(itemData));
    // An insertion into an empty list must not select the new entry by itself.
    if (selected < 0 && currentIndex() >= 0)
        setCurrentIndex(-1);
    m_newIndex = position;
    return position;
}

int32_t SearchableCombo::entryData(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    return itemData(index).toInt();
}

void SearchableCombo::setEntryData(int index, int32_t itemData)
{
    if (index >= 0 && index < count())
        setItemData(index, QVariant::fromValue(itemData));
}

int SearchableCombo::findEntryData(int32_t itemData) const
{
    for (int i = 0; i < count(); ++i) {
        if (entryData(i) == itemData)
            return i;
    }
    return -1;
}

void SearchableCombo::clearEntries()
{
    const QSignalBlocker block(this);
    m_filter->setFilterFixedString(QString());
    clear();
    setEditText(QString());
    m_newIndex = -1;
}

void SearchableCombo::setNoMatchMessage(const QString &text, const QString &title)
{
    m_noMatchText = text;
    m_noMatchTitle = title;
}

void SearchableCombo::reset()
{
    const QSignalBlocker block(this);
    m_filter->setFilterFixedString(QString());
    setCurrentIndex(-1);
    setEditText(QString());
}

void SearchableCombo::selectEntryOfText()
{
    const QString typed = currentText();
    const int found = findText(typed, Qt::MatchFixedString);
    setCurrentIndex(found);
    // An editable box empties its text when nothing is selected.
    if (found < 0 && isEditable())
        setEditText(typed);
}

void SearchableCombo::showPopup()
{
    // A box narrowed to its row would cut its entries short in the middle.
    QAbstractItemView *list = view();
    int widest = 0;
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
        widest = std::max(widest, list->sizeHintForIndex(list->model()->index(row, modelColumn(), list->rootIndex())).width());
    int wanted = widest + 2 * list->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) + 4;
    if (const QScreen *shown = screen())
        wanted = std::min(wanted, shown->availableGeometry().width());
    list->setMinimumWidth(std::max(wanted, width()));
    QComboBox::showPopup();
}

void SearchableCombo::refreshList()
{
    m_filter->setFilterFixedString(QString());
    const QSignalBlocker block(this);
    setEditText(currentIndex() >= 0 ? itemText(currentIndex()) : QString());
    showTextStart();
}

QString SearchableCombo::filterText() const
{
    return m_filter->filterRegularExpression().pattern().isEmpty() ? QString() : lineEdit()->text();
}

int SearchableCombo::filteredCount() const
{
    return m_filter->rowCount();
}

void SearchableCombo::onTextEdited(const QString &text)
{
    m_filter->setFilterFixedString(text);
    if (!text.isEmpty() && m_filter->rowCount() > 0 && hasFocus())
        m_completer->complete();
}

void SearchableCombo::onCompleterActivated(const QModelIndex &index)
{
    // The completer may hand out an index of its own completion model: map it down to ours.
    QModelIndex source = index;
    while (source.isValid() && source.model() != model()) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model());
        if (!proxy)
            return;
        source = proxy->mapToSource(source);
    }
    if (!source.isValid())
        return;
    m_filter->setFilterFixedString(QString());
    const int row = source.row();
    setCurrentIndex(row);
    setEditText(itemText(row));
    Q_EMIT itemSelected(row);
}

// Takes the typed text as a pick: an entry of that text, else the first entry containing it.
// Answers false when the text matches nothing.
bool SearchableCombo::commitTypedText(bool showMessage)
{
    const QString text = lineEdit()->text();
    if (currentIndex() >= 0 && itemText(currentIndex()) == text) {
        m_filter->setFilterFixedString(QString());
        return true;
    }
    int found = -1;
    if (!text.isEmpty()) {
        found = findText(text, Qt::MatchFixedString);
        if (found < 0) {
            m_filter->setFilterFixedString(text);
            if (m_filter->rowCount() > 0)
                found = m_filter->mapToSource(m_filter->index(0, 0)).row();
        }
    }
    m_filter->setFilterFixedString(QString());
    if (found >= 0) {
        setCurrentIndex(found);
        setEditText(itemText(found));
        Q_EMIT itemSelected(found);
        return true;
    }
    if (text.isEmpty()) {
        // An emptied box clears the pick, unless only entries of the list may stand.
        if (!m_limitToList)
            setCurrentIndex(-1);
        else
            setEditText(currentIndex() >= 0 ? itemText(currentIndex()) : QString());
        return true;
    }
    if (!m_limitToList)
        return false;
    Q_EMIT noMatch(text);
    if (showMessage && !m_noMatchText.isEmpty())
        QMessageBox::warning(this, m_noMatchTitle, m_noMatchText);
    setEditText(currentIndex() >= 0 ? itemText(currentIndex()) : QString());
    return false;
}

void SearchableCombo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_completer->popup() && m_completer->popup()->isVisible())
            m_completer->popup()->hide();
        // Enter picks and then moves on, as Tab does.
        m_inCommit = true;
        commitTypedText(true);
        m_inCommit = false;
        focusNextChild();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void SearchableCombo::focusOutEvent(QFocusEvent *event)
{
    if (!m_inCommit) {
        m_inCommit = true;
        commitTypedText(true);
        m_inCommit = false;
    }
    QComboBox::focusOutEvent(event);
    // Left with the cursor after a typed name, a text longer than the box would show its end.
    lineEdit()->setCursorPosition(0);
}
