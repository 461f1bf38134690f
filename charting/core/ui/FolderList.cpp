#include "charting/core/ui/FolderList.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStyle>

namespace FolderList {

void fill(QListWidget *list, const QString &folder)
{
    list->clear();
    QStringList open;
    for (QDir dir(folder);;) {
        open.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    const QIcon openIcon = list->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = list->style()->standardIcon(QStyle::SP_DirClosedIcon);
    const auto indent = [](qsizetype depth) { return QString(depth * 2, u' '); };
    QListWidgetItem *current = nullptr;
    for (qsizetype depth = 0; depth < open.size(); ++depth) {
        const QString name = depth == 0 ? QDir::toNativeSeparators(open[depth]) : QFileInfo(open[depth]).fileName();
        current = new QListWidgetItem(openIcon, indent(depth) + name, list);
        current->setData(Qt::UserRole, open[depth]);
    }
    const QFileInfoList folders = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sub : folders) {
        auto *item = new QListWidgetItem(closedIcon, indent(open.size()) + sub.fileName(), list);
        item->setData(Qt::UserRole, sub.absoluteFilePath());
    }
    list->setCurrentItem(current);
    list->scrollToItem(current);
    list->setToolTip(QDir::toNativeSeparators(folder));
}

} // namespace FolderList
