#pragma once

#include <QDialog>

class QRadioButton;

// "Open Symbol List": whether a list opened from outside is edited or downloaded.
class CDlgOpenSymbolList : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgOpenSymbolList(const QString &path, QWidget *parent = nullptr);
    int m_iEdit = -1;   // 0 edit, 1 download
    QRadioButton *editChoice() const { return m_edit; }
    QRadioButton *downloadChoice() const { return m_download; }
    void accept() override;

private:
    QRadioButton *m_edit, *m_download;
};
