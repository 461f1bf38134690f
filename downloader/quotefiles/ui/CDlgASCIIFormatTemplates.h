#pragma once

#include <QDialog>

class QListWidget;

// "ASCII Format Templates": the ready-made text formats of other charting programs.
class CDlgASCIIFormatTemplates : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgASCIIFormatTemplates(QWidget *parent = nullptr);

    static QStringList PresetNames();
    QString m_strSelected;
    QListWidget *list() const { return m_list; }

public Q_SLOTS:
    void accept() override;

private:
    QListWidget *m_list;
};
