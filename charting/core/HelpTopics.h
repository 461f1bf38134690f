#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The program's help is a folder of HTML pages in the program folder, opened in the desktop's
// browser. Windows name their topic by a help context id or, lacking one, by their own name;
// both lead to a page (with an anchor where one page holds several topics).
namespace HelpTopics {

// A widget's own page, for a control whose topic differs from its window's.
inline constexpr char PageProperty[] = "helpPage";
// A widget's help context id.
inline constexpr char ContextProperty[] = "helpContextId";

// The help folder: "Help" in the program folder.
QString folder();
// The contents page, where help without a topic of its own opens.
QString contentsPage();
// The page (and anchor) of a help context id; empty for an id without a topic.
QString pageForContext(int32_t contextId);
// The page of a window by its object name (frmViewCharts ...); empty when it has none.
QString pageForWindow(const QString &windowName);
QString boxSettingsPage();
// Every page the ids and windows lead to, without anchors, the contents page first.
QStringList allPages();
// The help context ids that have a topic.
QList<int32_t> contextIds();

} // namespace HelpTopics
