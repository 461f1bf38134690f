#pragma once

#include <QDialog>

class QLabel;

// The About box: version, maker, and the e-mail and web links, live anywhere on their lines.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    static constexpr char16_t Version[] = u"Tickhaul Version 7.1.0.2";
    static constexpr char16_t MailAddress[] = u"support@ferrowtools.example";
    static constexpr char16_t WebAddress[] = u"https://www.ferrowtools.example";

    QLabel *MailLine() const { return m_mail; }
    QLabel *WebLine() const { return m_web; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_mail;
    QLabel *m_web;
};
