#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// "Options" of the symbol-list update: confirmation of changes, and where securities that left
// an index go.
class CUpdateSLOptions : public QDialog
{
    Q_OBJECT

public:
    explicit CUpdateSLOptions(QWidget *parent = nullptr);
    // The folder that receives securities removed from an index, as stored.
    static QString DeletedItemsFolder();
    void accept() override;

private:
    QCheckBox *m_confirm, *m_store;
    QLineEdit *m_folder;
};
