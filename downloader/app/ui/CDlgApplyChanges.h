#pragma once

#include <QDialog>

class QPlainTextEdit;

// "Apply Changes?": a scrolling text with Yes and No; the timed form confirms itself after 15
// seconds.
class CDlgApplyChanges : public QDialog
{
    Q_OBJECT

public:
    CDlgApplyChanges(const QString &text, bool autoConfirm, QWidget *parent = nullptr);
    static constexpr int AutoConfirmMilliseconds = 15000;
    QPlainTextEdit *textBox() const { return m_text; }

private:
    QPlainTextEdit *m_text;
};
