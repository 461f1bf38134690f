#pragma once

#include <QDialog>

class GapFillRunner;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class SymbolListFiles;

// "Sorting Price Data" / "Testing Price Data": lists the securities of a MetaStock folder and
// sorts the selected ones' records or tests them for impossible values.
class CDlgTestSecurities : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Sort, Test };
    explicit CDlgTestSecurities(Mode mode, const QString &folder = QString(), QWidget *parent = nullptr);

    // Handed on to the test results: the shell's symbol-list files and the engine's gap filling.
    void SetServices(SymbolListFiles *lists, GapFillRunner *gaps) { m_lists = lists; m_gaps = gaps; }
    void ListFolder(const QString &folder);
    QTreeWidget *list() const { return m_list; }
    QPushButton *actionButton() const { return m_action; }
    QCheckBox *includeSubfolders() const { return m_includeSubfolders; }

public Q_SLOTS:
    void OnBrowse();
    void OnAction();

Q_SIGNALS:
    // A find request from the test results, passed on to the main window.
    void findSymbol(const QString &symbol);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fill();
    void updateButton();

    Mode m_mode;
    QString m_folder;
    QLabel *m_folderLabel;
    QCheckBox *m_includeSubfolders, *m_removeDuplicates;
    QTreeWidget *m_list;
    QPushButton *m_action;
    SymbolListFiles *m_lists = nullptr;
    GapFillRunner *m_gaps = nullptr;
};
