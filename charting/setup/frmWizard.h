#pragma once

#include "charting/setup/MSFolderSettings.h"
#include "charting/setup/clsWizardFlow.h"
#include "charting/setup/frmDDSSetup.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;
class SearchableCombo;

// The Data Wizard: leads the user page by page to a direct data source, sets up the MetaStock
// folders, the TC2000 types or the text files on its pages, and at Finish stores the source,
// deletes the sample charts when asked and refreshes every window.
class frmWizard : public QDialog
{
    Q_OBJECT

public:
    struct Hooks
    {
        // The data facade, the MetaStock services, the database, the formats and the pickers,
        // as the set-up window has them; pages.refreshForms sends with the wizard as sender.
        frmDDSSetup::Hooks setup;
        // The main window's captions of its Download command and Data menu.
        QString downloadCaption;
        QString dataMenuCaption;
        // Closes every other window but the main ones and deletes the sample charts in the
        // modal status window.
        std::function<void(QWidget *wizard)> deleteSampleCharts;
        std::function<void(const QString &address)> openLink;
        std::function<void(const QString &text)> copyText;
        // A notice box: title, text.
        std::function<void(const QString &title, const QString &text)> notify;
    };

    static constexpr int kOptions = 6;
    static constexpr int kHistorySlots = 5;
    enum Button { kBack = 0, kNext = 1, kCancel = 2, kFinish = 3 };

    explicit frmWizard(Hooks hooks, QWidget *parent = nullptr);
    ~frmWizard() override;

    // The source Finish makes of the option recorded for the source choice.
    static int32_t sourceOfOption(int32_t option);
    // The option that stands for the source in use; -1 for the own database.
    static int32_t optionOfSource(int32_t source);
    // A link text with an at sign is an e-mail address.
    static QString linkAddress(const QString &text);

    int32_t state() const { return m_state; }
    QPushButton *button(Button which) const { return m_cmdSwitch[which]; }
    QRadioButton *option(int index) const { return m_optWhich[static_cast<size_t>(index)]; }
    QLabel *titleLabel() const { return m_lblTitle; }
    QLabel *infoLabel() const { return m_lblInfo; }
    QLabel *linkLabel() const { return m_lblHyper; }
    QPushButton *copyButton() const { return m_cmdHyper; }
    QCheckBox *deleteSampleDataBox() const { return m_chkDeleteSampleData; }
    QWidget *metaStockPage() const { return m_picMS; }
    QWidget *tc2000Page() const { return m_picTC2000; }
    QWidget *textFilesPage() const { return m_picTextFiles; }
    QLineEdit *metaDirBox() const { return m_txtMetaDir; }
    QPushButton *findButton() const { return m_cmdMeta[0]; }
    QPushButton *advancedButton() const { return m_cmdMeta[1]; }
    QPushButton *metaFolderButton() const { return m_cmdMeta[2]; }
    QListWidget *tc2000List() const { return m_lstTC2000; }
    QPushButton *selectAllButton() const { return m_cmdTC2000[0]; }
    QPushButton *clearButton() const { return m_cmdTC2000[1]; }
    QLineEdit *textFileFolderBox() const { return m_txtTextFileFolder; }
    QPushButton *textFileFolderButton() const { return m_cmdTextFileFolder; }
    SearchableCombo *dataFormatCombo() const { return m_scboDataFormat; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QWidget *buildMetaStockPage();
    QWidget *buildTC2000Page();
    QWidget *buildTextFilesPage();
    JetDatabase *database() const;

    void EnableState();
    void EnableButtons();
    void EnableHyperLink(bool visible);
    void tickOption(int index);
    int tickedOption() const;
    void cmdSwitch_Click(int index);
    void moveBack();
    void moveNext();
    void finish();
    void optWhich_Click(int index);
    void lblHyper_Click();
    void cmdHyper_Click();

    // The pages.
    void EnableMeta(bool visible);
    void EnableTC2000(bool visible);
    void EnableText(bool visible);
    void LoadTC2000List();
    void SaveTC2000();
    void setAllTC2000(bool include);
    void LoadTextFileSettings();
    void SaveTextFileSettings();
    bool MetastockInfoValid(int32_t source) const;
    bool TextFileInfoValid() const;
    bool ValidateAndSaveMetaDir();
    void cmdMeta_Click(int index);
    void cmdTextFileFolder_Click();
    void setMetaDirText(const QString &text);

    Hooks m_hooks;
    clsWizardFlow m_flow;
    MSFolderSettings m_ms;
    int32_t m_state = 0;
    std::array<int32_t, kHistorySlots> m_history{};
    int m_historyIndex = 0;
    bool m_loading = true;
    bool m_deleteSampleData = false;
    bool m_tc2000Changed = false;
    bool m_textFileChanged = false;
    QString m_lastFolder;   // the folder last picked on either page

    QLabel *m_lblTitle = nullptr;
    QFrame *m_fraWiz = nullptr;
    QLabel *m_lblInfo = nullptr;
    QLabel *m_lblHyper = nullptr;
    QPushButton *m_cmdHyper = nullptr;
    QWidget *m_picOptions = nullptr;
    std::array<QRadioButton *, kOptions> m_optWhich{};
    QCheckBox *m_chkDeleteSampleData = nullptr;
    std::array<QPushButton *, 4> m_cmdSwitch{};
    QWidget *m_picMS = nullptr;
    QLineEdit *m_txtMetaDir = nullptr;
    std::array<QPushButton *, 3> m_cmdMeta{};
    QWidget *m_picTC2000 = nullptr;
    QListWidget *m_lstTC2000 = nullptr;
    std::array<QPushButton *, 2> m_cmdTC2000{};
    QWidget *m_picTextFiles = nullptr;
    QLineEdit *m_txtTextFileFolder = nullptr;
    QPushButton *m_cmdTextFileFolder = nullptr;
    SearchableCombo *m_scboDataFormat = nullptr;
};
