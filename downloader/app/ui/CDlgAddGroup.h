#pragma once

#include "downloader/app/CTreeItemData.h"

#include <QDialog>

class QLineEdit;

// "Add Group": the name and description of a portfolio group, new or edited. After OK the
// item holds them as a group node: the given item, or a new one the caller takes over.
class CDlgAddGroup : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgAddGroup(QWidget *parent = nullptr);

    QString m_strGroupName;
    QString m_strDescription;
    QString m_strCaptionName;
    CTreeItemData *m_pItem = nullptr;   // null when adding
    CTreeItemData m_newItem;            // the node made when no item was given

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *descriptionEdit() const { return m_description; }
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_name;
    QLineEdit *m_description;
};
