#pragma once

#include <QList>
#include <QWizardPage>

class QCheckBox;
class QLineEdit;

// Wizard page: the countries whose standard symbol lists go into a named portfolio.
class CAssSelCountries : public QWizardPage
{
    Q_OBJECT

public:
    explicit CAssSelCountries(QWidget *parent = nullptr);
    bool validatePage() override;
    int nextId() const override;

    void OnSelectAll();
    void OnBrowse();

    QCheckBox *CountryBox(int index) const { return m_countries.at(index); }
    QCheckBox *SelectAllBox() const { return m_selectAll; }
    QLineEdit *NameField() const { return m_name; }

Q_SIGNALS:
    void portfolioCreated(const QString &path);

private:
    // Fetches the standard lists of the countries whose folders hold none; false (with the reason
    // and the missing lists shown) when a country is still without lists.
    bool InstallStandardLists(const QList<int> &countries);

    QList<QCheckBox *> m_countries;
    QCheckBox *m_selectAll;
    QLineEdit *m_name;
};
