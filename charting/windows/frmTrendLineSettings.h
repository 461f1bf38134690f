#pragma once

#include <QDialog>

#include <cstdint>

class QComboBox;
class ColourSwatch;
class QLineEdit;
class QPushButton;
class clsChartLine;

// The small dialog in which the user sets one trend line's colour, thickness (millimetres)
// and style. OK writes them into the line, shows them on the chart and stores the lines.
class frmTrendLineSettings : public QDialog
{
    Q_OBJECT

public:
    explicit frmTrendLineSettings(QWidget *parent = nullptr);

    // The line to edit (not owned); its values fill the controls.
    void setSelectedLine(clsChartLine *line);

    QLineEdit *txtThickness() const { return m_txtThickness; }
    QComboBox *cboStyle() const { return m_cboStyle; }
    QPushButton *cmdChangeColor() const { return m_cmdChangeColor; }
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    int32_t colour() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Save();

    clsChartLine *m_line = nullptr;
    QLineEdit *m_txtThickness = nullptr;
    ColourSwatch *m_picColor = nullptr;
    QPushButton *m_cmdChangeColor = nullptr;
    QComboBox *m_cboStyle = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
