#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class ColourSwatch;
class QLineEdit;
class QPushButton;
class clsMovingAverage;

// The small dialog in which the user sets one moving-average overlay: its kind, the boxes it
// spans and its colour. OK writes the three values into the overlay; storing it and redrawing
// are the caller's.
class frmMovingAverage : public QDialog
{
    Q_OBJECT

public:
    explicit frmMovingAverage(QWidget *parent = nullptr);

    // The overlay to edit (not owned); its values fill the controls.
    void setMovingAverage(clsMovingAverage *average);
    clsMovingAverage *MovingAverage() const { return m_average; }
    // True once the dialog was closed with OK.
    bool Save() const { return m_save; }

    // Loads the dialog for the overlay, shows it modally and answers Save: the chart toolbox's
    // editor of its moving averages.
    static bool Edit(QWidget *parent, clsMovingAverage &average);

    // The boxes text as the overlay takes it: a whole number from 1 to 500.
    static int32_t BoxesOf(const QString &text);

    QComboBox *cboType() const { return m_cboType; }
    QLineEdit *txtBoxes() const { return m_txtBoxes; }
    QPushButton *cmdChange() const { return m_cmdChange; }
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    int32_t colour() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SaveSettings();

    clsMovingAverage *m_average = nullptr;
    bool m_save = false;
    QComboBox *m_cboType = nullptr;
    QLineEdit *m_txtBoxes = nullptr;
    ColourSwatch *m_picColor = nullptr;
    QPushButton *m_cmdChange = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
