#pragma once

#include "downloader/engine/GetQuotesRequest.h"

#include <QDialog>
#include <QList>

#include <atomic>
#include <functional>
#include <memory>

class IDownloadReport;
class ISymbolListFiles;
class QAction;
class QThread;
class QCheckBox;
class QComboBox;
class CTypedDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// What Get Quotes borrows from the program around it; a command whose service is not given is
// not offered.
struct GetQuotesServices
{
    std::function<void(const QString &path)> editList;        // the symbol-list editor, modal
    std::function<bool(const QString &address)> openAddress;  // a web page in the browser
    std::function<void()> showOptions;                        // the options sheet, modal
    // The lists of a portfolio file and the server it names (empty when none); false when the
    // file is no portfolio.
    std::function<bool(const QString &path, QStringList &lists, QString &server)> readPortfolio;
};

// Where the user starts a download by hand: symbol lists or one symbol, server, market place,
// periodicity, dates and folders; the download command runs a download window modally.
class CDlgGetQuotes : public QDialog
{
    Q_OBJECT

public:
    CDlgGetQuotes(IDownloadReport &report, ISymbolListFiles &symbolLists, QWidget *parent = nullptr);
    ~CDlgGetQuotes() override;

    void OnSourceChoice();
    void OnModeSwitch();
    void OnServerChanged();
    void OnDownload();
    GetQuotesRequest Request() const;

    QComboBox *ListField() const { return m_lists; }
    QComboBox *ServerField() const { return m_server; }
    QComboBox *MarketField() const { return m_market; }
    QComboBox *PeriodicityField() const { return m_periodicity; }
    QRadioButton *SingleSymbolChoice() const { return m_useSymbol; }
    QRadioButton *HistoricalChoice() const { return m_historical; }
    QLineEdit *UserField() const { return m_user; }
    QLineEdit *PasswordField() const { return m_password; }
    QLineEdit *SymbolField() const { return m_symbol; }
    QLineEdit *DirectoryField() const { return m_directory; }
    QLineEdit *AsciiDirectoryField() const { return m_asciiDirectory; }
    QRadioButton *ListChoice() const { return m_useLists; }
    QPushButton *DownloadButton() const { return m_download; }
    QPushButton *EmptyListsButton() const { return m_emptyLists; }
    QString ProbeText(int position) const;
    void SetServices(GetQuotesServices services);
    QPushButton *EditButton() const { return m_edit; }
    QToolButton *BrowseButton() const { return m_browse; }
    QToolButton *LookUpButton() const { return m_lookUp; }
    QPushButton *OptionsButton() const { return m_options; }
    // Picks symbol-list and portfolio files; portfolios give their lists and their server.
    void OnBrowseLists();
    void OnLookUp();
    QAction *LastUsedListsAction() const { return m_lastUsedAction; }
    void OnLastUsedLists();
    void OnEmptyListField();
    const QList<QPushButton *> &FolderPickers() const { return m_folderPickers; }

private:
    IDownloadReport &m_report;
    ISymbolListFiles &m_symbolLists;
    QRadioButton *m_useLists, *m_useSymbol, *m_latest, *m_historical;
    QComboBox *m_lists, *m_market, *m_server, *m_periodicity;
    QCheckBox *m_newOnly, *m_adjust;
    QLineEdit *m_symbol, *m_directory, *m_asciiDirectory, *m_user, *m_password;
    CTypedDateEdit *m_start, *m_end;
    QLabel *m_periodicityLabel;
    QLabel *m_probe[3];
    QPushButton *m_download;
    QToolButton *m_browse;
    QToolButton *m_lookUp;
    QPushButton *m_options;
    QAction *m_lastUsedAction = nullptr;
    QPushButton *m_emptyLists = nullptr;
    QList<QPushButton *> m_folderPickers;
    QPushButton *m_edit;
    GetQuotesServices m_services;
    std::shared_ptr<std::atomic<bool>> m_probeCancel = std::make_shared<std::atomic<bool>>(false);

    void openAddress(const QString &address);
    static void keepUntilExit(QThread *probe, const std::shared_ptr<std::atomic<bool>> &cancel);
};
