#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// "Enter Value": edits the text of one cell of the record grid; after OK m_strValue holds the
// edited text, after Cancel the text it was opened with.
class CDlgEnterValue : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgEnterValue(const QString &value = QString(), QWidget *parent = nullptr);

    QString m_strValue;
    QLineEdit *valueEdit() const { return m_edit; }

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_edit = nullptr;
};
