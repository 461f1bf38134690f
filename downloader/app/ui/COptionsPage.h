#pragma once

#include <QWidget>

class QAbstractButton;

// A page of the options sheet: loaded the first time it is shown, saved by Apply and OK only
// when it was loaded; a refused Apply keeps the sheet open on this page.
class COptionsPage : public QWidget
{
    Q_OBJECT

public:
    explicit COptionsPage(QWidget *parent = nullptr) : QWidget(parent) {}

    bool IsLoaded() const { return m_loaded; }
    void EnsureLoaded();
    virtual bool Apply() = 0;

protected:
    virtual void Load() = 0;
    void showEvent(QShowEvent *event) override;
    // Keeps the widget enabled only while the check box is ticked, now and on every click.
    static void enableWhile(QAbstractButton *box, const QList<QWidget *> &widgets);

private:
    bool m_loaded = false;
};
