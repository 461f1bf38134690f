#pragma once

#include <QDialog>

class QLineEdit;

// "Save Symbol List as" for a list that has no MetaStock folder yet: the file name and the
// folder are asked together, so neither is lost while the other is asked for; a folder left
// empty is the default folder, as everywhere else.
class CDlgSaveSymbolList : public QDialog
{
    Q_OBJECT

public:
    CDlgSaveSymbolList(const QString &startFolder, QWidget *parent = nullptr);
    void accept() override;

    QString FileName() const;
    QString MetaStockFolder() const;
    QLineEdit *fileNameEdit() const { return m_fileName; }
    QLineEdit *metaStockFolderEdit() const { return m_metaStockFolder; }

private:
    QString m_startFolder;
    QLineEdit *m_fileName;
    QLineEdit *m_metaStockFolder;
};
