#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class CDlgSearchSecurities;
class CMetaStockSearch;
class QLineEdit;
class QPushButton;

// "Split": applies a stock split (a new shares for b old) to one security's records in one or
// more MetaStock folders (joined by "|") and, when a text folder is given, to its text file.
// The folders may come from a search below a root folder for every folder holding the symbol.
class CDlgMakeSplit : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgMakeSplit(QWidget *parent = nullptr);
    ~CDlgMakeSplit() override;

    // Fields the opener may preset before showing the dialog.
    QString m_strDirectory;       // MetaStock folder(s), "|" between folders
    QString m_strAsciiDirectory;
    QString m_strSymbol;
    QString m_strName;
    QString m_strRatioA = QStringLiteral("1");
    QString m_strRatioB = QStringLiteral("2");
    QString m_strStartDate;
    QString m_strEndDate;

    // Presets folder, name and symbol from a main-window tree label "Name (SYMBOL)".
    void PresetFromTreeItem(const QString &label, const QString &folder);

    void OnBrowseMetaStock();
    void OnBrowseAscii();
    void OnSearch();
    void OnPerformSplit();

    QLineEdit *folderEdit() const { return m_folder; }
    QLineEdit *asciiEdit() const { return m_ascii; }
    QLineEdit *symbolEdit() const { return m_symbol; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *ratioAEdit() const { return m_ratioA; }
    QLineEdit *ratioBEdit() const { return m_ratioB; }
    QLineEdit *startEdit() const { return m_start; }
    QLineEdit *endEdit() const { return m_end; }
    QPushButton *splitButton() const { return m_splitButton; }
    QPushButton *searchButton() const { return m_searchButton; }
    CDlgSearchSecurities *searchWindow() const { return m_searchWindow; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showValues();
    void takeValues();
    void onSearchWindowClosed();

    std::unique_ptr<CMetaStockSearch> m_search;
    CDlgSearchSecurities *m_searchWindow = nullptr;
    QLineEdit *m_folder = nullptr;
    QLineEdit *m_ascii = nullptr;
    QLineEdit *m_symbol = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_ratioA = nullptr;
    QLineEdit *m_ratioB = nullptr;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QPushButton *m_splitButton = nullptr;
    QPushButton *m_searchButton = nullptr;
};
