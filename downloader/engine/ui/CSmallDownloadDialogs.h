#pragma once

#include <QDialog>
#include <QStringList>

class ISymbolListFiles;
class QCheckBox;
class QPushButton;
class QTimeEdit;
class QTreeWidget;

// The symbol lists a finished download stored, with the folders each went to. Shown at the end
// of a download while Options\m_bDisplayDownloadReport is not 0; its check box turns that off.
class CDlgDownloadReport : public QDialog
{
    Q_OBJECT

public:
    // With oneFolder set every list went to the two given folders; otherwise each list is read
    // for its own folders, and a list that cannot be read shows no row.
    CDlgDownloadReport(ISymbolListFiles &lists, const QStringList &listPaths, bool oneFolder,
                       const QString &metaStockFolder, const QString &textFolder, QWidget *parent = nullptr);

    QTreeWidget *Rows() const { return m_rows; }
    QCheckBox *NotAgainBox() const { return m_notAgain; }

public Q_SLOTS:
    void reject() override;

private:
    QTreeWidget *m_rows;
    QCheckBox *m_notAgain;
};

// The time window of intraday downloads (section "StartEndTime"). OK leaves the flag and the
// two times as HHMMSS texts without a leading zero; Cancel means the download is abandoned.
class CDlgStartEndTime : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgStartEndTime(QWidget *parent = nullptr);

    // "09:30:00" gives "93000".
    static QString TimeText(const QTime &time);

    QCheckBox *WindowBox() const { return m_window; }
    QTimeEdit *StartField() const { return m_start; }
    QTimeEdit *EndField() const { return m_end; }

    bool m_bCertainTimeInterval = false;
    QString m_strStartTime, m_strEndTime;

public Q_SLOTS:
    void accept() override;

private:
    QCheckBox *m_window;
    QTimeEdit *m_start;
    QTimeEdit *m_end;
};

// The symbol lists of earlier downloads (section "UsedDLLists"), one node per download with
// its lists below; OK takes the chosen download's lists.
class CDlgLastUsedLists : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgLastUsedLists(QWidget *parent = nullptr);

    QTreeWidget *Tree() const { return m_tree; }
    QPushButton *OkButton() const { return m_ok; }

    QStringList m_result;

public Q_SLOTS:
    void accept() override;

private:
    void updateOk();

    QTreeWidget *m_tree;
    QPushButton *m_ok;
};
