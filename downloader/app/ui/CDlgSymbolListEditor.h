#pragma once

#include "downloader/app/SymbolListEdits.h"
#include "downloader/engine/SecurityRemoval.h"
#include "downloader/engine/SecurityTextRename.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class ChangePlan;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Create/Modify Symbol Lists": one symbol list as a table of securities with its MetaStock and
// text-file folders; adds, modifies, removes (also from the folders), filters inactive
// securities, changes prefixes and suffixes, imports and exports.
class CDlgSymbolListEditor : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgSymbolListEditor(QWidget *parent = nullptr);
    ~CDlgSymbolListEditor() override;

    // Set before the dialog is shown.
    QString m_strPathToOpen;
    QStringList m_arrPreloadNames;
    QStringList m_arrPreloadSymbols;
    // The server look-ups (exchange import, ISIN codes) ask for the server through this.
    std::function<QString()> m_requireServer;

    bool m_bModified = false;
    QString CurrentPath() const { return m_strCurrentPath; }

    void OnNew();
    void OnOpen();
    bool Load(const QString &path);
    // False when nothing was written (cancelled, or the save failed).
    bool OnSave();
    bool OnSaveAs();
    bool Save(const QString &path);
    void OnAdd();
    void OnModify();
    void OnRemove();
    void OnRemoveFromListOnly();
    void OnRemoveFromDatabaseOnly();
    void OnFilter();
    void OnChangePrefix();
    void OnImportAscii();
    void OnImportMetaStock();
    void OnExport();
    void OnImportExchange();
    void OnIsinCodes();
    void OnSortColumn(int column);

    QTreeWidget *table() const { return m_table; }
    QLineEdit *metaStockFolderEdit() const { return m_metaStockFolder; }
    QLineEdit *asciiFolderEdit() const { return m_asciiFolder; }
    QCheckBox *splitMetaStockBox() const { return m_splitMetaStock; }
    QGroupBox *securitiesBox() const { return m_securities; }
    QList<SymbolListEdits::Row> Rows() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void appendRow(const SymbolListEdits::Row &row, int at = -1);
    void updateCount();
    void updateButtons();
    void setCaption(const QString &path);
    int findSymbol(const QString &symbol) const;
    void closeEditor();
    // Whether the editor may close: no changes, or the user's answer to saving them (Yes and
    // saved, or No).
    bool changesSettled();
    // Notes changes of securities' names and symbols: their text files and lines follow them
    // when the list is saved, so that until then the files agree with the list on disk.
    void noteRenames(const QList<SecurityTextRename::Change> &changes);
    // The securities as the list on disk names them: the rows, renames not saved yet undone, and
    // those removed whose data goes at the save.
    QList<SecurityRemoval::Security> savedSecurities() const;
    // The security of a row as the list on disk (and so its data) names it.
    SecurityRemoval::Security savedSecurity(const QTreeWidgetItem *row) const;
    // The symbol the list on disk (and so the MetaStock folder) gives the security of a row.
    QString savedSymbol(const QTreeWidgetItem *row) const;
    // Drops the change of the row's security not saved yet: it leaves the list.
    void forgetRename(const QTreeWidgetItem *row);
    // Prepares the text of the renames not saved yet, with a progress window where files of
    // several securities are read, and puts it in place; says why and answers false where it
    // cannot be carried, so that the list (listFile) is not saved either.
    bool renameInText(SecurityTextRename &rename, const QString &listFile, ChangePlan &plan);
    // A security's name or symbol changed in the list's MetaStock folder at Save, with the texts
    // it had there ("-1" keeps a text), so that the change can be undone.
    struct MetaStockChange
    {
        QString symbol;         // the symbol it has in the folder now
        QString name, newSymbol;
        QString oldName, oldSymbol;
    };
    // Makes the renames not saved yet in the MetaStock folder, those made listed in made; where one
    // cannot be made (the folder held by another program, a new symbol too long or taken), undoes
    // those made and puts the text back, says why and answers false.
    bool renameInMetaStock(QList<MetaStockChange> &made, SecurityTextRename &text, QString &why, ChangePlan &plan) const;
    // Puts the MetaStock folder's securities back as they were before made; what could not be.
    QStringList undoInMetaStock(const QList<MetaStockChange> &made) const;
    // Where the list's downloads store, by the folders as typed; the list holding listed, and the
    // securities of the portfolio's other lists writing to the same text folder.
    SecurityRemoval::Place place(const QList<SecurityRemoval::Security> &listed) const;
    // Writes down the plan of the Save to listFile (every file its removals and renames may
    // change, the list last); false with the plan's why when it cannot.
    bool beginPlan(ChangePlan &plan, const QString &listFile);
    // Deletes the data of the securities removed since the last save, under the plan, before the
    // list without them is written to listFile; a security that is to stay (another program keeps
    // its data, the user stopped the removal) returns to its place in the table, so the list names
    // it. What stayed, for the user; cancelled when the user stopped the removal.
    QStringList removePendingData(const QString &listFile, ChangePlan &plan, bool &cancelled);

    // A security removed from the table whose data is deleted when the list is saved.
    struct PendingRemoval
    {
        SymbolListEdits::Row row;
        SecurityRemoval::Place place;
        bool metaStock = false;
        int at = -1;   // its row then, where it returns should it stay
    };
    QList<PendingRemoval> m_pendingRemovals;
    // The removals whose data goes at a Save to listFile.
    QList<PendingRemoval> dueRemovals(const QString &listFile) const;
    // The changes of names and symbols since the list was last saved, each from the security as
    // the list on disk names it: their text follows them when the list is saved.
    QList<SecurityTextRename::Change> m_pendingRenames;

    QString m_strCurrentPath;
    QByteArray m_listContent;              // the file as loaded or last saved, to find changes of others
    QString m_strServer;                   // the list's own, kept by Save
    int m_iExtra = 0;                      // header line 10, kept by Save
    bool m_bSortAscending = false;
    bool m_bShown = false;
    QTreeWidget *m_table;
    QLineEdit *m_metaStockFolder, *m_asciiFolder;
    QCheckBox *m_splitMetaStock, *m_splitAscii;
    QGroupBox *m_securities;
    QPushButton *m_filter, *m_prefix, *m_modify;
    QToolButton *m_save, *m_remove;
};
