#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class DialogPrompter;
class QListWidget;
class QListWidgetItem;

// "ASCII Format Templates": the list of ready-made text formats of other charting programs;
// after OK it holds the chosen program's name.
class CDlgASCIIFormatTemplates : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgASCIIFormatTemplates(QWidget *parent = nullptr);

    static QStringList PresetNames();
    void setPrompter(DialogPrompter *prompter) { m_prompter = prompter; }
    QString m_strFormat;                      // the chosen preset after OK
    QListWidget *list() const { return m_list; }

    void accept() override;

private:
    QListWidget *m_list = nullptr;
    DialogPrompter *m_prompter = nullptr;
};
