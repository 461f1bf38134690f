#pragma once

#include "charting/windows/IChartNoteCommands.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;

// The small window in which the user types a comment on a box. It has no buttons: the text is
// handed over, once, as soon as the window or its text box loses the focus or it is closed.
// It remembers its size between uses.
class frmNotes : public QWidget, public INoteEditor
{
    Q_OBJECT

public:
    // handOver: takes the text back (the chart window's SaveNote), which unloads the editor.
    explicit frmNotes(std::function<void()> handOver, QWidget *parent = nullptr);

    QSize Load() override;
    void Open(const QString &text, int32_t left, int32_t top) override;
    QString Note() const override;
    void Unload() override;

    QPlainTextEdit *txtNote() const { return m_txtNote; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SaveNote();

    std::function<void()> m_handOver;
    QPlainTextEdit *m_txtNote = nullptr;
    bool m_saving = false;
    bool m_open = false;
};
