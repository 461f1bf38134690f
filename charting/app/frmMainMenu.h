#pragma once

#include "charting/app/IChildForm.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class SearchableCombo;
class frmMDI;

// The welcome window: the first steps as large buttons (data wizard, charts, import or
// download, exit) and the choice of the screen that opens at start-up.
class frmMainMenu : public QWidget, public IChildForm
{
    Q_OBJECT

public:
    static constexpr int kEntries = 4;
    static constexpr int kImportEntry = 2;

    explicit frmMainMenu(frmMDI &mainWindow, QWidget *parent = nullptr);

    // Message 1 (the data source changed) sets the import entry again; never postpones.
    bool RefreshForm(int32_t message, bool force) override;
    void cmdMenu_Click(int index);
    void cmdClose_Click();

    QLabel *lblTitle = nullptr;
    QLabel *lblInfo = nullptr;
    QLabel *picCVN = nullptr;
    std::array<QLabel *, kEntries> lblMenuHeading{};
    std::array<QPushButton *, kEntries> cmdMenu{};
    std::array<QLabel *, kEntries> lblMenuDescription{};
    QLabel *lblPrompt = nullptr;
    SearchableCombo *scboStartupScreen = nullptr;
    QPushButton *cmdClose = nullptr;

private:
    void SetImportItemStatus();
    void EnableMenuItem(int index, bool enabled);
    void setDescription(int index, const QString &caption);
    void fitFrameToText();
    int32_t directDataSource() const;

    frmMDI &m_main;
};
