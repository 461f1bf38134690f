#pragma once

#include "downloader/app/SymbolListEdits.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;

// "Import ASCII File": names and symbols read from the columns of a delimited text file.
class CDlgImportAsciiFile : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgImportAsciiFile(QWidget *parent = nullptr);
    QList<SymbolListEdits::Row> m_rows;   // appended by each import
    QLineEdit *field(const QString &name) const;
    QComboBox *separatorBox() const { return m_separator; }
    QCheckBox *skipBox() const { return m_skip; }
    void OnImport();

private:
    QLineEdit *m_nameColumn, *m_symbolColumn, *m_skipRows, *m_file;
    QComboBox *m_separator;
    QCheckBox *m_skip;
};
