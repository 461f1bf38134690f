#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;

// "Select an Exchange": the exchanges the maker's server offers, and two import options.
class CDlgSelectExchange : public QDialog
{
    Q_OBJECT

public:
    CDlgSelectExchange(const QStringList &exchanges, QWidget *parent = nullptr);
    QString m_strExchange;
    bool m_bCheckDupSec = false;
    bool m_bReturnISIN = false;
    QComboBox *exchangeBox() const { return m_exchange; }
    QCheckBox *duplicatesBox() const { return m_duplicates; }
    QCheckBox *isinBox() const { return m_isin; }
    void accept() override;

private:
    QComboBox *m_exchange;
    QCheckBox *m_duplicates, *m_isin;
};
