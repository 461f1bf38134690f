#pragma once

#include <QDateEdit>

// A date field that also takes a date typed whole over its selected text ("3 Mar 2025",
// "3.3.25"): day, month and year in the order of the user's short date. The typed text is read
// when the field is left (Tab, Shift+Tab, a click elsewhere) or Enter is pressed; text that is
// no date is named to the user, the field keeps the date it had and the focus stays in it.
class CTypedDateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit CTypedDateEdit(QWidget *parent = nullptr);
    CTypedDateEdit(QDate date, QWidget *parent = nullptr);

    // Reads text still being typed; false when it is no date (the user has been told).
    bool TakeTyped();

    QValidator::State validate(QString &input, int &pos) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Set up by the check of a pasted text too, which the field makes on a const call.
    void startTyping() const;
    mutable bool m_typing = false;
};
