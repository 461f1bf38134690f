#pragma once

#include "charting/core/ui/GridHelpers.h"
#include "charting/datasources/metastock/Metastock.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class MSSetupGrid;
class QLabel;
class QPushButton;

// "Advanced Metastock Setup": the folders of source 1 or 5 in a grid, each with its mirror
// portfolio's name; folders below the source's root are locked. OK stores the grid through
// the set-up facade.
class frmMSSetup : public QDialog, public IGridRowSaver
{
    Q_OBJECT

public:
    explicit frmMSSetup(QWidget *parent = nullptr);
    ~frmMSSetup() override;

    void setSource(int32_t source) { mnSource = source; }
    void SaveRow(int32_t row) override;

    // The folder picker: answers the chosen folder ("" when cancelled), starting at the given
    // one. Tests replace it; by default the "Select a Folder" window.
    using FolderPicker = std::function<QString(QWidget *parent, const QString &start)>;
    static void setFolderPicker(FolderPicker picker);

    MSSetupGrid *ssMetastock = nullptr;
    QLabel *lblFolders = nullptr;
    QLabel *lblInformation = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdDeleteAll = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    bool dataChanged() const { return mbDataChanged; }
    // The folder of the last "..." click; it outlives the window.
    static QString lastFolder();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void InitialiseControls();
    void LoadMetastockGrid();
    bool CheckMetastockDir(const QString &folder, int32_t row);
    void CheckPortfolio(const QString &name, int32_t row);
    bool SaveGrid();   // false: a folder could not be stored (reported); nothing was deleted
    // The grid's and the buttons' handlers, reached through their events.
    void ssMetastock_ButtonClicked(int32_t col, int32_t row);
    void ssMetastock_EditMode(int32_t col, int32_t row, int32_t mode);
    void ssMetastock_Change(int32_t col, int32_t row);
    void ssMetastock_KeyDown(int key);
    void cmdDelete_Click();
    void cmdDeleteAll_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void setCell(int32_t col, int32_t row, const QString &text);
    void refuse(int32_t col, int32_t row, const QString &oldText);

    int32_t mnSource = 0;
    bool mbDataChanged = false;
    bool mbFirstActivate = true;
    bool mbFilling = false;
    bool mbClosing = false;
    QString msOldFolder;
    QList<int32_t> m_loadedIds;   // the folders the grid was filled with
    QString msOldPortfolio;
    std::unique_ptr<Metastock> moMetastock;
};
