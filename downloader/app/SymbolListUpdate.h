#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Brings the standard symbol lists up to date from the maker's list server: each list is
// fetched, compared with the list on disk, and after an optional confirmation replaces it
// with the user's folders and settings kept; securities that left the index leave the
// MetaStock folder too (deleted, or moved to a folder of deleted items).
class SymbolListUpdate
{
public:
    struct StandardList
    {
        QString name;
        QString country;
    };
    enum class Outcome { Created, Unchanged, Changed, Declined, ConnectFailed, FileFailed, Invalid };
    static constexpr char16_t InvalidListText[] = u"Invalid symbol list, list kept!";

    // The 127 standard lists in their fixed order; the position is the stored check state's name.
    static const QList<StandardList> &StandardLists();

    QString m_strServer;               // the maker's server, without a trailing "/"
    QString m_strRootDir;              // the lists lie in root/country/name.tkh
    bool m_bConfirmChanges = false;
    bool m_bStoreDeletedSec = false;
    QString m_strDeletedDirectory;
    bool m_bUnattended = false;        // nobody can confirm: changes to confirm are declined

    // A line for the inspection window; replaceLast swaps the last line.
    std::function<void(const QString &line, bool replaceLast)> m_addLine;
    // Asked with the changes when they are to be confirmed; false (or none set) declines them.
    std::function<bool(const QString &changes)> m_confirm;

    Outcome UpdateList(const StandardList &list);
    // Whether a server's answer is a symbol list: the eleven header lines, a count above 0 and
    // that many entries of three lines, each with a download symbol.
    static bool IsSymbolList(const QStringList &lines);
    QString ListPath(const StandardList &list) const;

private:
    void addLine(const QString &line, bool replaceLast) const;
    Outcome refuse(const QString &inspecting, const QString &tempPath);
};
