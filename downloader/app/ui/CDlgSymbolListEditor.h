#pragma once

#include "downloader/app/SymbolListEdits.h"
#include "downloader/engine/SecurityRemoval.h"
#include "downloader/engine/SecurityTextRename.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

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
    // A close without saving gives the text of securities changed since the last save their
    // old names back, as the list on disk names them.
    void done(int result) override;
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
    // Carries the text files and lines of securities whose name or symbol changes to their new
    // texts, saying why where it cannot: the rows are then to stay as they are.
    bool carryText(const QList<SecurityTextRename::Change> &changes);
    void revertCarried();
    // Where the list's downloads store, by the folders as typed.
    SecurityRemoval::Place place() const;
    // Deletes the data of the securities removed since the last save, now that the list without
    // them is written to listFile; a security that is to stay (another program keeps its data,
    // the user stopped the removal) returns to the table. What stayed, for the user.
    QStringList removePendingData(const QString &listFile, bool &rowsBack);

    // A security removed from the table whose data is deleted when the list is saved.
    struct PendingRemoval
    {
        SymbolListEdits::Row row;
        SecurityRemoval::Place place;
        bool metaStock = false;
    };
    QList<PendingRemoval> m_pendingRemovals;
    // The changes of names and symbols whose text went with them since the list was last saved.
    QList<SecurityTextRename::Change> m_carried;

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
