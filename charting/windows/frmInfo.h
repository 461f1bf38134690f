#pragma once

#include <QWidget>

#include <cstdint>

class QPlainTextEdit;

// The borderless popup beside a chart box: the box information and the note preview. It never
// takes the focus and hides itself when the mouse reaches its text.
class frmInfo : public QWidget
{
    Q_OBJECT

public:
    explicit frmInfo(QWidget *parent = nullptr);

    // Sets the text and sizes the popup to it, no wider than nMaxWidth twips + 100.
    void SetText(const QString &sValue, int32_t nMaxWidth);
    QString text() const;

    // Geometry in screen twips.
    int32_t leftTwips() const;
    int32_t topTwips() const;
    int32_t widthTwips() const;
    int32_t heightTwips() const;
    void moveTwips(int32_t left, int32_t top);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPlainTextEdit *txtInfo;
};
