#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: product name, version and build, the agreement and e-mail links, the web
// address and OK. Shown modally by Help > About.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);

    // "Build 0108": the revision with at least four digits.
    static QString buildText(int revision);

    QLabel *picCVN = nullptr;
    QLabel *lblAppName = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblBuild = nullptr;
    QLabel *lblAgreement = nullptr;
    QLabel *lblInfo = nullptr;
    QLabel *lblEmail = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdOK = nullptr;

private:
    void openAgreement();
    void openEmail();
};
