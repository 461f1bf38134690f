#pragma once

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QRadioButton;

// Chooses which failed securities are downloaded again (errors, warnings or both) and an
// optional date range of history.
class CDLAgainOptions : public QDialog
{
    Q_OBJECT

public:
    explicit CDLAgainOptions(QWidget *parent = nullptr);

    void OnHistorical();
    void SetHistorical(bool on);

    int m_iSecType = 0;
    bool m_bDownloadHistorical = false;
    QString m_strStartDate, m_strEndDate;

public Q_SLOTS:
    void accept() override;

private:
    QRadioButton *m_kinds[3];
    QCheckBox *m_history;
    QDateEdit *m_start;
    QDateEdit *m_end;
};
