#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// "Add Security" / "Modify Security": one security of a symbol list, its name, its symbol and
// the symbol the quote server knows.
class CDlgAddSecurity : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgAddSecurity(QWidget *parent = nullptr);

    QString m_strName;
    QString m_strSymbol;
    QString m_strDownloadSymbol;
    bool m_bAutoFill = false;          // enter the download symbol only
    bool m_bCheckForDuplicates = false;
    bool m_bEditMode = false;

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *symbolEdit() const { return m_symbol; }
    QLineEdit *downloadSymbolEdit() const { return m_downloadSymbol; }
    QCheckBox *autoFillBox() const { return m_autoFill; }
    QCheckBox *duplicatesBox() const { return m_duplicates; }
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyAutoFill();

    QLineEdit *m_name, *m_symbol, *m_downloadSymbol;
    QCheckBox *m_autoFill, *m_duplicates;
};
