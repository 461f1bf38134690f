#pragma once

#include "downloader/quotefiles/CMetaStockSearch.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;

// "Searching Securities": shows the folder search of the split tool as it runs and lists every
// hit as a ticked row; OK hands the folders of the ticked rows back, Close hands back none.
class CDlgSearchSecurities : public QDialog, public ISearchSecuritiesView
{
    Q_OBJECT

public:
    explicit CDlgSearchSecurities(QWidget *parent = nullptr);

    void SetTitle(const QString &title) override;
    void SetStatus(const QString &status, const QString &folder) override;
    void AddHit(const QString &name, const QString &symbol, const QString &folder) override;
    // The search has ended: OK becomes usable and Cancel turns into Close.
    void SearchEnded();

    bool IsCancelled() const { return m_bCancel; }
    const QStringList &Result() const { return m_result; }

    QTreeWidget *list() const { return m_list; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *statusLabel() const { return m_status; }

Q_SIGNALS:
    // In place of the message the window sent its owner when it ended.
    void searchWindowClosed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onOk();
    void onCancel();
    void finish();

    QLabel *m_status = nullptr;
    QLabel *m_folder = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_bCancel = false;
    bool m_bEnded = false;
    bool m_bHit = false;
    bool m_bFinished = false;
    QStringList m_result;
};
