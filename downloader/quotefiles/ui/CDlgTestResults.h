#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class GapFillRunner;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class SymbolListFiles;

// "Test Results": one row per finding of the price-data test, warnings optionally hidden;
// a double click asks the main window to find the row's symbol; the shown rows can become a
// symbol list or a gap-filling download.
class CDlgTestResults : public QDialog
{
    Q_OBJECT
public:
    CDlgTestResults(const QStringList &names, const QStringList &messages, const QList<unsigned> &kinds,
                    QWidget *parent = nullptr);

    // The shell's symbol-list files and the engine's gap filling; without them the two
    // buttons do nothing.
    void SetServices(SymbolListFiles *lists, GapFillRunner *gaps) { m_lists = lists; m_gaps = gaps; }
    // The day (yyyymmdd) of each finding's record, in the order of the findings; a gap-filling
    // download asks for that day.
    void SetFindingDates(const QList<int> &dates) { m_dates = dates; }

    QTreeWidget *list() const { return m_list; }
    QCheckBox *displayWarnings() const { return m_displayWarnings; }
    QLabel *summary() const { return m_summary; }
    QPushButton *createListButton() const { return m_createList; }
    QPushButton *fillGapsButton() const { return m_fillGaps; }

public Q_SLOTS:
    void OnDisplayWarnings();
    void OnDblClkList();
    void OnCreateSymbolList();
    void OnFillAllGaps();

Q_SIGNALS:
    // The find request of the main window: its symbol tree is searched from the top.
    void findSymbol(const QString &symbol);

private:
    QStringList m_names, m_messages;
    QList<unsigned> m_kinds;
    QList<int> m_dates;
    SymbolListFiles *m_lists = nullptr;
    GapFillRunner *m_gaps = nullptr;
    QTreeWidget *m_list;
    QCheckBox *m_displayWarnings;
    QLabel *m_summary;
    QPushButton *m_createList;
    QPushButton *m_fillGaps;
};
