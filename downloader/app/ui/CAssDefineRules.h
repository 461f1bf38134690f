/*
 * Declares the state of the page that turns MetaStock folders into symbol lists. The folders
 * arrive from outside: CAssSelRootDir::validatePage replaces m_directories with the ticked folders
 * before the wizard moves on. The accessors hand out the page's own widgets, not copies, so a
 * change made through them is a change on the page.
 */
#pragma once

#include "downloader/app/SetupWizardFiles.h"

#include <QStringList>
#include <QWizardPage>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// Wizard page: per chosen MetaStock folder, the symbol translation and filters, and the
// symbol list written from them.
class CAssDefineRules : public QWizardPage
{
    Q_OBJECT

public:
    explicit CAssDefineRules(QWidget *parent = nullptr);
    void initializePage() override;
    bool validatePage() override;
    int nextId() const override;

    bool NextDirectory();
    bool ShowFirstSymbols(const QString &folder);
    void CreateSymbolList();
    void OnHelp();

    QStringList m_directories;
    QStringList m_createdLists;
    // -1 lies before index 0 of m_directories, so a fresh page has no current folder; check the
    // value before using it as an index.
    int m_currentDirectory = -1;

    QLineEdit *PrefixField() const { return m_prefix; }
    QLineEdit *SuffixField() const { return m_suffix; }
    QCheckBox *ApplyToAllBox() const { return m_applyAll; }
    QPushButton *CreateButton() const { return m_create; }
    QLabel *DirectoryLabel() const { return m_directory; }
    QLabel *PreviewLabel() const { return m_preview; }
    QCheckBox *CloseBox() const { return m_close; }
    QLineEdit *CloseFromField() const { return m_closeFrom; }
    QLineEdit *CloseToField() const { return m_closeTo; }

Q_SIGNALS:
    void portfolioCreated(const QString &path);

private:
    SetupWizardFiles::Rules rules() const;
    void updateEnabling();
    void updatePreview();

    QLineEdit *m_prefix, *m_suffix, *m_closeFrom, *m_closeTo, *m_volumeFrom;
    QCheckBox *m_applyAll, *m_close, *m_volume;
    QLabel *m_directory, *m_example, *m_preview;
    QGroupBox *m_group;
    QTreeWidget *m_symbols;
    QPushButton *m_create, *m_skip;
    QString m_exampleSymbol;
};
