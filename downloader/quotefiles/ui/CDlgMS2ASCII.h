#pragma once

#include "downloader/quotefiles/MetaStockTools.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <thread>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QProgressDialog;
class QPushButton;

// "Convert MetaStock Data to ASCII Format": writes every security of a MetaStock folder (and
// its sub-folders) into text quote files, on a thread of its own that works on a copy of the
// dialog's choices.
class CDlgMS2ASCII : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgMS2ASCII(const QString &metaStockFolder = QString(), const QString &textFolder = QString(),
                          QWidget *parent = nullptr);
    ~CDlgMS2ASCII() override;

    MetaStockTools::ConversionOptions TakeOptions() const;
    bool IsRunning() const { return m_running; }
    QLineEdit *field(const QString &name) const;
    QCheckBox *check(const QString &name) const;
    QDateEdit *startDate() const { return m_start; }
    QDateEdit *endDate() const { return m_end; }
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *closeButton() const { return m_closeButton; }

public Q_SLOTS:
    void OnStartConversion();
    void OnDefineFormat();

Q_SIGNALS:
    void conversionFinished(const QStringList &skipped);
    void progressChanged(int done, int total, const QString &text);
    void folderChanged(const QString &title);

protected:
    void reject() override;

private:
    void finished(const QStringList &skipped);

    QLineEdit *m_metaStock, *m_text, *m_format;
    QCheckBox *m_includeSubfolders, *m_splitInSubfolders, *m_overwrite, *m_dateRange;
    QDateEdit *m_start, *m_end;
    QPushButton *m_startButton, *m_closeButton;
    QProgressDialog *m_progress = nullptr;
    std::thread m_thread;
    std::atomic_bool m_cancel{false};
    bool m_running = false;
};
