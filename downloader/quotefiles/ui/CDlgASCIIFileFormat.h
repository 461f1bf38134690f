/*
 * Declares a dialog that holds one CTextFormat together with its path and a modified flag, and
 * exposes them next to load, save and preset operations. Input widgets are reached through maps
 * keyed by setting name, and through two three-element arrays of radio buttons indexed by mode.
 * Because accept() is overridden, confirming the dialog runs this class's own code instead of
 * closing it directly.
 */
#pragma once

#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/TextFileNaming.h"

#include <QDialog>
#include <QMap>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "ASCII File Format": edits one text output format file (".cfg"), mirroring its settings in
// the settings section "Conversion" as the defaults shown before a file is loaded.
class CDlgASCIIFileFormat : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgASCIIFileFormat(const QString &formatPath, QWidget *parent = nullptr);

    QString FormatPath() const { return m_strPath; }
    bool IsModified() const { return m_bModified; }
    bool LoadFile(const QString &path);
    bool SaveFile(const QString &path);
    void ApplyPreset(const QString &preset);
    QString BuildFileName();

    // Controls by their setting or caption, for the window's own tests.
    QLineEdit *edit(const QString &setting) const { return m_edits.value(setting); }
    // A name without an entry yields a null pointer and leaves the map unchanged, because
    // QMap::value() never inserts.
    QCheckBox *check(const QString &setting) const { return m_checks.value(setting); }
    QComboBox *combo(const QString &setting) const { return m_combos.value(setting); }
    // The mode is used directly as an array index, so callers must pass 0, 1 or 2.
    QRadioButton *delimiter(int mode) const { return m_delimiters[mode]; }
    QRadioButton *fileMode(int mode) const { return m_fileModes[mode]; }
    QPushButton *saveButton() const { return m_save; }

    CTextFormat m_format;

public Q_SLOTS:
    void accept() override;
    void OnLoadConfiguration();
    void OnSaveConfiguration();
    void OnLoadTemplate();

private:
    bool saveFile(const QString &path, bool announce);
    bool takeValues();
    void showValues();
    void applyEnabling();
    void readRegistry();
    void writeRegistry();
    void deriveFileState();
    void setModified();
    void warnOfUntoldLines();

    QString m_strPath;
    bool m_bModified = false;
    bool m_showing = false;
    QMap<QString, QLineEdit *> m_edits;
    QMap<QString, QCheckBox *> m_checks;
    QMap<QString, QComboBox *> m_combos;
    QRadioButton *m_delimiters[3] = {};
    QRadioButton *m_fileModes[3] = {};
    QPushButton *m_save = nullptr;
    TextFileNaming m_naming;
    bool m_bListDate = true;
};
