#pragma once

#include <QList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class clsFileFormat;
class ctlDataImport;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "File Format Setup": lists the text-file formats of import and export and creates, edits
// and deletes their definitions. It reads and writes every value through clsFileFormat and
// keeps the format list through its own import control; after a save it tells the other
// windows that the file formats changed.
class frmFileFormatSetup : public QWidget
{
    Q_OBJECT

public:
    // The main window's RefreshForms(message, source); message 8: the file formats changed.
    using RefreshForms = std::function<void(int32_t message, QWidget *source)>;
    static constexpr int32_t kRefreshFileFormats = 8;

    using Format = std::shared_ptr<clsFileFormat>;

    // Loads the formats of the program folder at once. refresh may be empty.
    explicit frmFileFormatSetup(RefreshForms refresh = {}, QWidget *parent = nullptr);
    ~frmFileFormatSetup() override;

    bool isEditing() const { return m_editing; }
    bool isChanged() const { return m_changed; }
    bool hasNewFormat() const { return m_newFormat != nullptr; }
    const QList<Format> &formats() const { return m_formats; }

    QLabel *lblSelectFileFormat = nullptr;
    QListWidget *lstFileFormats = nullptr;
    QPushButton *cmdEdit = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdAdd = nullptr;
    QGroupBox *fraOptions = nullptr;
    QLabel *lblName = nullptr;
    QLineEdit *txtName = nullptr;
    QLabel *lblColumns = nullptr;
    QLineEdit *txtColumns = nullptr;
    QLabel *lblFilenameContains = nullptr;
    QComboBox *cboFilenameContains = nullptr;
    QLabel *lblColumnSeparator = nullptr;
    QLineEdit *txtColumnSeparator = nullptr;
    QLabel *lblColumnSeparatorInfo = nullptr;
    QLabel *lblDateFormat = nullptr;
    QLineEdit *txtDateFormat = nullptr;
    QLabel *lblDateFormatInfo = nullptr;
    QLabel *lblTimeFormat = nullptr;
    QLineEdit *txtTimeFormat = nullptr;
    QLabel *lblTimeFormatInfo = nullptr;
    QLabel *lblHeaderLines = nullptr;
    QLineEdit *txtHeaderLines = nullptr;
    QLabel *lblHeaderLinesInfo = nullptr;
    QLabel *lblAmountInCents = nullptr;
    QCheckBox *chkAmountInCents = nullptr;
    QLabel *lblAmountInCentsInfo = nullptr;
    QLabel *lblVolumeUnits = nullptr;
    QLineEdit *txtVolumeUnits = nullptr;
    QLabel *lblVolumeUnitsInfo = nullptr;
    QLabel *lblDecimalChar = nullptr;
    QLineEdit *txtDecimalChar = nullptr;
    QLabel *lblDecimalCharInfo = nullptr;
    QLabel *lblCustomSettingName = nullptr;
    QLineEdit *txtCustomSettingName = nullptr;
    QLabel *lblCustomSettingValue = nullptr;
    QLineEdit *txtCustomSettingValue = nullptr;
    QLabel *lblCustomSettingInfo = nullptr;
    QLabel *lblFileExtension = nullptr;
    QLineEdit *txtFileExtension = nullptr;
    QLabel *lblFileExtensionInfo = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void Form_Load();
    bool Form_QueryUnload();   // false: the window stays open
    void Form_Unload();
    void InitialiseControls();
    void LoadList();
    void LoadFormat();
    void ClearFormat();
    void EnableControls();
    // The saved format's id; 0 when there was nothing to save; nothing when the error handler
    // said to leave before the format was stored.
    std::optional<int32_t> SaveFormat();
    bool ValidFileFormat();
    bool ValidateAndSave();

    void lstFileFormats_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdAdd_Click();
    void cmdSave_Click();
    void cmdCancel_Click();
    void cmdClose_Click();
    void setChanged() { m_changed = true; }

    void startEditing();
    void showColumnsHelp();   // F1: the column tokens beside the columns field
    void showWarning(const QString &text, const QString &title);
    QList<QWidget *> editFields() const;

    std::unique_ptr<ctlDataImport> m_dataImport;   // only as the keeper of the format list
    RefreshForms m_refresh;
    QList<Format> m_formats;
    Format m_newFormat;
    bool m_editing = false;
    bool m_changed = false;
};
