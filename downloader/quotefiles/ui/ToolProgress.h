#pragma once

#include <QString>

#include <memory>

class BusyScope;
class QProgressDialog;
class QWidget;

// The progress window of the data tools: a title, a bar with a range and a step, a text line.
// It blocks its owner's input while shown and lets pending window events run at each step,
// since the tools work on the user-interface thread; while it is up the tool's work holds its
// owner (a close of the owner waits for the work's end).
class ToolProgress
{
public:
    explicit ToolProgress(QWidget *owner, const QString &title = QString());
    ~ToolProgress();

    void SetTitle(const QString &title);
    void SetText(const QString &text);
    void SetRange(int minimum, int maximum);
    void SetPos(int position);
    void SetStep(int step) { m_step = step; }
    void StepIt();
    void Close();
    bool IsCancelled() const;

private:
    std::unique_ptr<BusyScope> m_work;
    std::unique_ptr<QProgressDialog> m_dialog;
    int m_step = 1;
};
