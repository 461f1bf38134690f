#pragma once

#include <QDialog>

class QComboBox;

// The quote server of the gap filling that the test results start (DownloadQuotes\m_strServer,
// the value the Get Quotes dialog shares). OK stores the chosen name, or an empty text when
// the stored one matched no server; Cancel stores nothing.
class CDlgSelectServer : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgSelectServer(QWidget *parent = nullptr);

    QComboBox *ServerBox() const { return m_server; }

public Q_SLOTS:
    void accept() override;

private:
    QComboBox *m_server;
};
