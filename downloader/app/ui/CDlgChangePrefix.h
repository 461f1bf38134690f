/*
 * Declares a dialog that keeps no separate copies of its choices, so its accessors return the
 * current widget state even after Cancel, and the caller has to check the dialog result first.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

// "Change Prefix/Suffix": the affix and where it goes.
class CDlgChangePrefix : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgChangePrefix(const QString &affix, QWidget *parent = nullptr);
    QString Affix() const;
    bool Remove() const;
    bool ApplyToSymbols() const;
    bool ApplyToDownloadSymbols() const;
    // False means prefix, since one of the two radio buttons is checked from the constructor on.
    bool Suffix() const;

    QLineEdit *affixEdit() const { return m_affix; }
    QCheckBox *removeBox() const { return m_remove; }
    QCheckBox *symbolsBox() const { return m_symbols; }
    QRadioButton *prefixChoice() const { return m_prefix; }

private:
    QLineEdit *m_affix;
    QCheckBox *m_remove, *m_symbols, *m_downloadSymbols;
    QRadioButton *m_prefix, *m_suffix;
};
