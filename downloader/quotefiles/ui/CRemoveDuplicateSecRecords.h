#pragma once

#include "downloader/quotefiles/DuplicateSecurities.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class SymbolListFiles;

// "Remove duplicate Security Records": lists every security of the portfolio's symbol lists
// whose symbol an earlier list already holds, one checkable row per occurrence; removes the
// checked occurrences from their lists and folders and exports the occurrences to a file.
class CRemoveDuplicateSecRecords : public QDialog
{
    Q_OBJECT

public:
    explicit CRemoveDuplicateSecRecords(SymbolListFiles &files, QWidget *parent = nullptr);

    QString m_strPortfolioFile;
    bool m_bSelectAll = false;
    // Opens the written export as the desktop opens a file; a test replaces it.
    std::function<void(const QString &path)> m_openFile;

    void FindDuplicates();
    void OnRemoveSelected();
    void OnSelectListEntries();
    void OnExportToExcel();
    void OnSelectAll();

    QTreeWidget *list() const { return m_list; }
    QPushButton *selectListButton() const { return m_selectList; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *exportButton() const { return m_export; }
    QCheckBox *selectAllBox() const { return m_selectAll; }
    const DuplicateSecurities &Duplicates() const { return m_duplicates; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButtons();

    DuplicateSecurities m_duplicates;
    bool m_bSearched = false;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_selectList = nullptr;
    QPushButton *m_remove = nullptr;
    QCheckBox *m_selectAll = nullptr;
};
