#pragma once

#include <QDialog>
#include <QFile>

class QCheckBox;
class QLabel;
class QPushButton;

// "Tip of the Day": one tip at a time from tips.txt in the program folder, going on where the
// last one stopped; its check box decides whether it shows at start-up.
class CDlgTipOfTheDay : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgTipOfTheDay(QWidget *parent = nullptr);
    ~CDlgTipOfTheDay() override;

    // Whether the tips are to show when the program starts.
    static bool ShowAtStartUp();

    QString Tip() const { return m_strTip; }
    QCheckBox *startUpBox() const { return m_startUp; }
    QPushButton *nextButton() const { return m_next; }
    void OnNextTip();
    void accept() override;

private:
    void readNextTip();

    QFile m_file;
    QString m_strTip;
    QLabel *m_tip;
    QCheckBox *m_startUp;
    QPushButton *m_next;
};
