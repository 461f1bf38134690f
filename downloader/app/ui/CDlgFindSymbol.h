#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// "Find Symbol": a modeless search window over the portfolio tree; each "Find next" asks the
// main window to select the next node holding the text.
class CDlgFindSymbol : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgFindSymbol(QWidget *parent = nullptr);

    QLineEdit *searchEdit() const { return m_search; }
    QCheckBox *exactMatch() const { return m_exact; }
    void OnFindNext();

Q_SIGNALS:
    void findSymbol(const QString &text, bool wholeWords);

private:
    QLineEdit *m_search;
    QCheckBox *m_exact;
};
