#pragma once

#include <QDialog>

#include <atomic>
#include <memory>

class BusyScope;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QThread;
class QTreeWidget;

// "Symbol List Update": the standard lists to bring up to date from the maker's server; the
// update runs on a worker thread and reports into the "Inspecting Symbol Lists" window.
class CDlgUpdateSymbolLists : public QDialog
{
    Q_OBJECT

public:
    CDlgUpdateSymbolLists(const QString &server, QWidget *parent = nullptr);
    ~CDlgUpdateSymbolLists() override;

    bool m_bAuto = false;                 // start at once, close when done
    bool Changed() const { return m_bChanged; }
    bool Running() const { return m_thread != nullptr; }
    // Lines of lists that could not be fetched or stored in the last run.
    QStringList Failures() const { return m_failures; }

    QTreeWidget *listTree() const { return m_tree; }
    QLineEdit *rootEdit() const { return m_root; }
    QListWidget *inspection() const { return m_inspection; }
    QPushButton *inspectionButton() const { return m_inspectionButton; }
    void OnUpdateLists();
    void OnOptions();
    void reject() override;

Q_SIGNALS:
    void runFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addLine(const QString &line, bool replaceLast);
    // The inspection window's Cancel, Escape and close box.
    void cancelInspection();
    void finishRun();

    QString m_strServer;
    QTreeWidget *m_tree;
    QCheckBox *m_selectAll;
    QLineEdit *m_root;
    QDialog *m_inspectWindow;
    QListWidget *m_inspection;
    QPushButton *m_inspectionButton;
    QThread *m_thread = nullptr;
    std::unique_ptr<BusyScope> m_work;
    std::atomic_bool m_bCancel{false};
    std::atomic_bool m_bChanged{false};
    QStringList m_failures;
    bool m_bStarted = false;
};
