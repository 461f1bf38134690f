#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Data Folders": whether securities go below two root folders, in the sub-folders their
// symbol lists name, or all into one MetaStock and one text-file folder; and whether these
// settings are global or travel with each portfolio file.
class CDlgDataFolders : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgDataFolders(QWidget *parent = nullptr);

    QRadioButton *subFoldersChoice() const { return m_subFolders; }
    QRadioButton *oneFolderChoice() const { return m_oneFolder; }
    QLineEdit *field(int n) const { return m_fields[n]; }    // MetaStock root, text root, MetaStock, text
    QCheckBox *sameForEachPortfolio() const { return m_same; }
    void accept() override;

private:
    void updateEnabling();

    QRadioButton *m_subFolders;
    QRadioButton *m_oneFolder;
    QLineEdit *m_fields[4];
    QPushButton *m_browse[4];
    QCheckBox *m_same;
};
