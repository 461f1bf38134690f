#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

// "Export Symbol List to ASCII File": file, separator ("T" stands for a tab) and line breaks.
class CDlgExportToAscii : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgExportToAscii(QWidget *parent = nullptr);
    QString m_strFileName;
    QString m_strColSeparator;   // with every "T" turned into a tab after OK
    bool m_bNoLineBreaks = false;
    QLineEdit *fileEdit() const { return m_file; }
    QComboBox *separatorBox() const { return m_separator; }
    QCheckBox *noLineBreaksBox() const { return m_noLineBreaks; }
    void accept() override;

private:
    QLineEdit *m_file;
    QComboBox *m_separator;
    QCheckBox *m_noLineBreaks;
};
