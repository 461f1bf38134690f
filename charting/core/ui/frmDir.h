#pragma once

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QPushButton;
class QTreeView;

// The modal "Select a Folder" dialog: a drive list (the file-system roots) and a folder tree.
class frmDir : public QDialog
{
    Q_OBJECT

public:
    explicit frmDir(QWidget *parent = nullptr);

    // Moves the lists to the folder; a folder that does not exist leaves them on its root.
    void SetDir(const QString &folder);
    // The chosen folder after OK, "" after Cancel or the close box.
    QString GetDir() const { return m_result; }
    // The folder the list has open.
    QString openFolder() const { return m_openFolder; }

    QComboBox *drvList = nullptr;
    QTreeView *dirList = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void InitialiseControls();
    void drvList_Change();
    void cmdOK_Click();
    void cmdCancel_Click();
    bool openFolderAt(const QString &folder);

    QFileSystemModel *m_model = nullptr;
    QString m_result;
    QString m_openFolder;
};
