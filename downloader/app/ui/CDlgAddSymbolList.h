#pragma once

#include "downloader/app/CTreeItemData.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;

// "Add Symbol List": one or more symbol-list files with a description for the portfolio tree,
// or the file and description of an existing list node.
class CDlgAddSymbolList : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgAddSymbolList(QWidget *parent = nullptr);

    QString m_strFile;              // one path, or several joined by ";" when adding
    QString m_strDescription;
    QString m_strCaptionName;
    QStringList m_arrFiles;         // m_strFile split at ";", filled on OK
    CTreeItemData *m_pItem = nullptr;

    QLineEdit *fileEdit() const { return m_file; }
    QLineEdit *descriptionEdit() const { return m_description; }
    void OnBrowse();
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_file;
    QLineEdit *m_description;
};
