#pragma once

#include "downloader/app/ui/COptionsPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "URL Properties": the web pages of the Show menu (first part, symbol, second part), the
// five custom pages with their names, the address of the server for symbol lists, updates and
// split data, and the hosts of the quote servers.
class CDlgURLSettings : public COptionsPage
{
    Q_OBJECT

public:
    explicit CDlgURLSettings(QWidget *parent = nullptr);

    static QString DefaultFirst(const QString &page);      // "Chart", "News" or "Report"
    static QString DefaultCustomFirst(int n);
    static QString DefaultName(int n);

    QLineEdit *pageField(int page, int part) const { return m_pages[page][part]; }   // Chart, News, Report; 0 first, 1 second
    QLineEdit *customField(int n, int part) const { return m_custom[n][part]; }      // 0 name, 1 first, 2 second
    QCheckBox *customSymbol(int n) const { return m_symbol[n]; }
    QLineEdit *serverField() const { return m_server; }
    // The field of a quote server's setting ("m_strHistoryServer"); null for another name.
    QLineEdit *hostField(const QString &key) const;
    QPushButton *defaultsButton() const { return m_defaults; }
    void OnUseDefaults();
    bool Apply() override;

protected:
    void Load() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_pages[3][2];
    QLineEdit *m_custom[5][3];
    QCheckBox *m_symbol[5];
    QLineEdit *m_server;
    QPushButton *m_defaults;
    QTableWidget *m_hosts;
    QList<QLineEdit *> m_hostFields;
};
