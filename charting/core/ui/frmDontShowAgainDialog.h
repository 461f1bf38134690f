#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// A short notice with an OK button and "Don't show this message in the future".
class frmDontShowAgainDialog : public QDialog
{
    Q_OBJECT

public:
    explicit frmDontShowAgainDialog(QWidget *parent = nullptr);

    // Shows the notice of the key unless the user silenced it; saves the flag when the box is
    // ticked and the window left by OK, Enter or Escape (not by its close box).
    static void Show(const QString &key);

    bool closedByCloseBox() const { return m_closeBox; }

    QLabel *lblInfo = nullptr;
    QCheckBox *chkDontShowAgain = nullptr;
    QPushButton *cmdOK = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void InitialiseControls();
    bool m_closeBox = false;
    bool m_hiding = false;
};

namespace Dialog {
// Shows the notice of the key unless silenced (see frmDontShowAgainDialog::Show).
void Show(const QString &key);
}
