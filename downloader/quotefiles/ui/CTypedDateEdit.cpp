#include "downloader/quotefiles/ui/CTypedDateEdit.h"

#include "downloader/quotefiles/DateTimeTexts.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

CTypedDateEdit::CTypedDateEdit(QWidget *parent) : QDateEdit(parent) {}

CTypedDateEdit::CTypedDateEdit(QDate date, QWidget *parent) : QDateEdit(date, parent) {}

QValidator::State CTypedDateEdit::validate(QString &input, int &pos) const
{
    // While a date is typed whole, any text stands until it is read.
    return m_typing ? QValidator::Intermediate : QDateEdit::validate(input, pos);
}

void CTypedDateEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
    if (!m_typing) {
        // Typing over the whole text starts a date of its own; otherwise the field edits its parts.
        const bool writes = (!event->text().isEmpty() && event->text().front().isPrint()
                             && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            || key == Qt::Key_Backspace || key == Qt::Key_Delete;
        QLineEdit *edit = lineEdit();
        m_typing = writes && edit->hasSelectedText() && edit->selectedText() == edit->text();
    }
    if (m_typing && !ends && key != Qt::Key_Escape) {
        // The text is the line's own until it is read: the field would put its date back at
        // every change, its parts being gone.
        const QSignalBlocker quiet(lineEdit());
        QCoreApplication::sendEvent(lineEdit(), event);
        return;
    }
    if (ends && !TakeTyped()) {
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void CTypedDateEdit::focusOutEvent(QFocusEvent *event)
{
    TakeTyped();
    QDateEdit::focusOutEvent(event);
}

bool CTypedDateEdit::TakeTyped()
{
    if (!m_typing)
        return true;
    m_typing = false;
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
