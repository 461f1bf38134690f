#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class FolderFinder;
class JetDatabase;

// The MetaStock page of the data source set-up: checks a root folder before it is stored,
// stores it, and runs the search for MetaStock folders with its questions and closing notices.
class MSFolderSettings
{
public:
    static constexpr int32_t kMetaStockSource = 1;
    static constexpr int32_t kOnlineSource = 5;

    struct Services
    {
        std::function<QString(int32_t source)> msRootDir;
        std::function<void(int32_t source, const QString &folder)> setMSRootDir;
        std::function<bool(const QString &folder)> checkRootDirs;   // data at or below the folder
        std::function<void(int32_t message)> refreshForms;
        // The main window's Refresh Windows: every window takes up what is pending, forced.
        std::function<void()> refreshWindows;
        std::function<void(bool busy)> formBusy;
        // The rejected folder: page 1 shown with the focus in the folder box.
        std::function<void()> showFolderPage;
        // An OK box: information unless exclamation is set.
        std::function<void(const QString &title, const QString &text, bool exclamation)> notify;
        std::function<bool(const QString &title, const QString &text)> askOkCancel;
        // Runs the search in the modal status window; answers what it found.
        std::function<void(const std::shared_ptr<FolderFinder> &finder)> runFinder;
    };

    explicit MSFolderSettings(Services services) : m_services(std::move(services)) {}

    // Trimmed, with a trailing separator when not empty.
    static QString normalise(const QString &text);

    // How a folder that passed its check is stored: the set-up window stores a changed folder
    // and tells the other windows; the data wizard stores every passing folder silently and
    // refreshes once at its end.
    enum class StoreRule { ChangedWithRefresh, Always };

    bool CheckMSRootDir(const QString &folder, int32_t source);
    // Checks and stores the box's text; True when its folder is valid.
    bool ValidateAndSaveMSRootDir(const QString &boxText, int32_t source,
                                  StoreRule rule = StoreRule::ChangedWithRefresh);

    // Any folder row stored for the source.
    static bool folderRowsExist(JetDatabase &db, int32_t source);
    // The Find button. rowsExist says whether folder rows of the source exist; the finder is
    // the search to run; foldersFound reads its count afterwards. Answers the new box text,
    // or the old one when nothing ran.
    // questionTitleId: the title of the question over stored folders.
    QString Find(bool rowsExist, int32_t source, const QString &boxText,
                 const std::shared_ptr<FolderFinder> &finder, const std::function<int32_t()> &foldersFound,
                 int questionTitleId = 718);

    bool msRootDirChanged = false;
    Services &services() { return m_services; }

private:
    Services m_services;
};
