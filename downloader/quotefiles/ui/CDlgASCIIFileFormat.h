#pragma once

#include "downloader/quotefiles/CTextFormat.h"

#include <QDialog>
#include <QHash>
#include <QString>

class DialogPrompter;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "ASCII File Format": edits one text output format file (.cfg): the columns of a quote line,
// date and time formats, separator, start and end lines, file-name template and number
// formatting. Its values are mirrored in the settings section "Conversion", which only gives
// the defaults shown before a format file is loaded.
class CDlgASCIIFileFormat : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgASCIIFileFormat(const QString &formatPath = QString(), QWidget *parent = nullptr);
    ~CDlgASCIIFileFormat() override;

    void setPrompter(DialogPrompter *prompter) { m_prompter = prompter; }
    QString GetFormatPath() const { return m_strFormatPath; }
    void SetFormatPath(const QString &path) { m_strFormatPath = path; }
    bool IsModified() const { return m_bModified; }
    int GetFileNameMode() const { return m_nFileNameMode; }
    // The values as the dialog holds them (after the last show or take).
    const CTextFormat &Format() const { return m_format; }

    // Reads a format file into the fields; false (after its message) when it cannot be read.
    bool LoadFormatFile(const QString &path);
    // Takes the controls' values and writes the format file; false after the failing step's message.
    bool SaveFormatFile(const QString &path);
    // Sets the fields of one of the ready-made formats of CDlgASCIIFormatTemplates.
    void ApplyPreset(const QString &name);

    void accept() override;

    static QStringList DateFormats();
    static QStringList TimeFormats();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void initDialog();
    void readSettings();
    bool writeSettings();
    void deriveFileNameState(const QString &nameTemplate, bool fromFile);
    void buildTemplate();
    void showValues();
    bool takeValues(bool check);
    void applyEnabling();
    void setModified();
    void onLoadConfiguration();
    void onSaveConfiguration();
    void onLoadTemplate();
    void onFileNameChanged();

    QLineEdit *addEdit(const QString &name);
    QCheckBox *addCheck(const QString &name, const QString &text);

    DialogPrompter *m_prompter = nullptr;
    QString m_strFormatPath;
    CTextFormat m_format;
    int m_nFileNameMode = 0;
    int m_bFileSymbol = 1, m_bFileName = 0, m_bDate2 = 0, m_bSymbolListName = 1, m_bListDate = 1,
        m_bAddInterval = 0;
    QString m_strCustomFileName;
    QString m_strFileExtension;
    bool m_bModified = false;
    bool m_bInitialized = false;
    bool m_updating = false;

    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, QCheckBox *> m_checks;
    QComboBox *m_timeFormat = nullptr;
    QComboBox *m_dateFormat = nullptr;
    QComboBox *m_chars = nullptr;
    QComboBox *m_comma = nullptr;
    QRadioButton *m_delimiter[3] = {};
    QRadioButton *m_fileMode[3] = {};
    QPushButton *m_saveButton = nullptr;
};
