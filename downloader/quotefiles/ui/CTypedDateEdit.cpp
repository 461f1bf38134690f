#include "downloader/quotefiles/ui/CTypedDateEdit.h"

#include "downloader/quotefiles/DateTimeTexts.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QKeyEvent>
#include <QLineEdit>

CTypedDateEdit::CTypedDateEdit(QWidget *parent) : QDateEdit(parent) {}

CTypedDateEdit::CTypedDateEdit(QDate date, QWidget *parent) : QDateEdit(date, parent) {}

QValidator::State CTypedDateEdit::validate(QString &input, int &pos) const
{
    // While a date is typed whole, any text stands until it is read.
    if (m_typing)
        return QValidator::Intermediate;
    // A date put in whole by the context menu's Paste is read like a typed one; the field's own
    // parts would refuse a date in another form (and give back their last text for it).
    const QString given = input;
    const int givenPos = pos;
    const QValidator::State state = QDateEdit::validate(input, pos);
    if (state == QValidator::Invalid && DateTimeTexts::ParseTypedDate(given) > 0) {
        input = given;
        pos = givenPos;
        startTyping();
        return QValidator::Intermediate;
    }
    return state;
}

void CTypedDateEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
    if (!m_typing) {
        // Typing over the whole text starts a date of its own; otherwise the field edits its parts.
        const bool writes = (!event->text().isEmpty() && event->text().front().isPrint()
                             && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            || key == Qt::Key_Backspace || key == Qt::Key_Delete || event->matches(QKeySequence::Paste);
        QLineEdit *edit = lineEdit();
        if (writes && edit->hasSelectedText() && edit->selectedText() == edit->text())
            startTyping();
    }
    if (m_typing && !ends && key != Qt::Key_Escape) {
        // The key is handed to the line itself, not sent: a key it ignores (Shift, an arrow)
        // would come back to this field as its parent's.
        lineEdit()->event(event);
        return;
    }
    if (ends && !TakeTyped()) {
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void CTypedDateEdit::startTyping() const
{
    // The text is the line's own until it is read: the field would put its date back at every
    // change, its parts being gone.
    m_typing = true;
    lineEdit()->blockSignals(true);
}

bool CTypedDateEdit::focusNextPrevChild(bool next)
{
    // Tab steps between the date's parts; a date typed whole has none yet, so Tab reads it and
    // leaves the field as from any text, or stays when it is no date.
    if (!m_typing)
        return QDateEdit::focusNextPrevChild(next);
    if (!TakeTyped())
        return true;
    return QWidget::focusNextPrevChild(next);
}

void CTypedDateEdit::focusOutEvent(QFocusEvent *event)
{
    const bool taken = TakeTyped();
    QDateEdit::focusOutEvent(event);
    // The user leaving by a click or a key comes back to text that is no date; another window
    // or a menu coming up takes the focus as it would.
    const Qt::FocusReason reason = event->reason();
    if (!taken && (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
        setFocus(reason);
}

bool CTypedDateEdit::TakeTyped()
{
    if (!m_typing)
        return true;
    m_typing = false;
    lineEdit()->blockSignals(false);
    const QString typed = lineEdit()->text();
    const int date = DateTimeTexts::ParseTypedDate(typed);
    // The field shows its date again, the typed one when it was a date.
    setDate(date > 0 ? QDate(date / 10000, date / 100 % 100, date % 100) : this->date());
    lineEdit()->setText(textFromDateTime(dateTime()));
    if (date > 0)
        return true;
    UiPrompts::Message(this, QMessageBox::Information,
                       QStringLiteral("\"") + typed
                           + QStringLiteral("\" is no date. Type the day, month and year in the order of your short date, "
                                            "for example ")
                           + locale().toString(QDate(2025, 3, 3), QLocale::system().dateFormat(QLocale::ShortFormat))
                           + QStringLiteral("."));
    return false;
}
