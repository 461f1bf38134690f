#pragma once

#include <QWizardPage>

class CAssDefineRules;
class QCheckBox;
class QLineEdit;
class QTreeWidget;

// Wizard page: scan a root folder for MetaStock folders and tick those to make lists of.
class CAssSelRootDir : public QWizardPage
{
    Q_OBJECT

public:
    CAssSelRootDir(CAssDefineRules *rules, QWidget *parent = nullptr);
    void initializePage() override;
    bool validatePage() override;
    int nextId() const override;

    void OnBrowse();
    void OnStartScan();
    void OnSelectAll();

    QLineEdit *DirectoryField() const { return m_directory; }
    QTreeWidget *FolderList() const { return m_list; }
    QCheckBox *SelectAllBox() const { return m_selAll; }

private:
    CAssDefineRules *m_rules;
    QLineEdit *m_directory;
    QCheckBox *m_selAll;
    QTreeWidget *m_list;
    QStringList m_found;
};
