#pragma once

#include "downloader/quotefiles/SplitAnnouncements.h"

#include <QDialog>
#include <QStringList>

class CDlgMakeSplit;
class QPushButton;
class QTabBar;
class QTreeWidget;

// "Announced Splits": the announced and past splits and dividends of the maker's server in
// four tabs; each filled list is also put on the clipboard, and a split row opens the split
// tool with its symbol and ratio.
class CDlgAnnouncedSplits : public QDialog
{
    Q_OBJECT

public:
    // Lines handed over are shown instead of fetching the first tab; the source may be null
    // (nothing can be fetched then).
    explicit CDlgAnnouncedSplits(ISplitListSource *source, const QStringList &lines = {}, QWidget *parent = nullptr);

    void Fill(const QStringList &lines);
    void OnTabChanged(int tab);
    void OnPerformSplit();
    void OnColumnClick(int column);

    QTreeWidget *list() const { return m_list; }
    QTabBar *tabs() const { return m_tabs; }
    QPushButton *splitButton() const { return m_splitButton; }

protected:
    void showEvent(QShowEvent *event) override;
    // Runs the split tool modally; a test answers it without a window.
    virtual int runSplitDialog(CDlgMakeSplit &dialog);

private:
    QStringList fetch(ISplitListSource::Kind kind, int number);
    void setColumns(bool dividends);
    void updateButton();

    ISplitListSource *m_source = nullptr;
    QStringList m_handedLines;
    bool m_bInitialized = false;
    bool m_bAscending = false;
    QTreeWidget *m_list = nullptr;
    QTabBar *m_tabs = nullptr;
    QPushButton *m_splitButton = nullptr;
};
