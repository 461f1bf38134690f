/*
 * Builds three small dialogs around a download: a report of where each list went, the time window
 * for intraday quotes, and a choice among the lists of earlier downloads. They share no state;
 * each fills its widgets in the constructor and finishes its work in an override of accept or
 * reject. The report and the time window write settings back to the profile, while the list
 * chooser only reads them. The time window and the chooser leave their result in public members,
 * filled on OK.
 */
#include "downloader/engine/ui/CSmallDownloadDialogs.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString OptionsSection = QStringLiteral("Options");
const QString TimeSection = QStringLiteral("StartEndTime");
const QString UsedSection = QStringLiteral("UsedDLLists");
// Start of a download node's caption. updateOk, accept and the double-click handler recognise such
// a node by this text, so the caption built in the constructor must keep it at the front.
const QString ListsNode = QStringLiteral("Symbol Lists");

int profileInt(const QString &section, const char *key, int defaultValue)
{
    return TickhaulProfile::GetProfileInt(section, QString::fromLatin1(key), defaultValue);
}

} // namespace

CDlgDownloadReport::CDlgDownloadReport(ISymbolListFiles &lists, const QStringList &listPaths, bool oneFolder,
                                       const QString &metaStockFolder, const QString &textFolder, QWidget *parent)
    : QDialog(parent)
    , m_rows(new QTreeWidget(this))
    , m_notAgain(new QCheckBox(QStringLiteral("&Do not display this dialog in the future"), this))
{
    setWindowTitle(QStringLiteral("Download Report"));
    auto *group = new QGroupBox(QStringLiteral("Downloaded symbol lists"), this);
    auto *groupLayout = new QVBoxLayout(group);
    auto *note = new QLabel(QStringLiteral("The first column contains all symbol lists that have been downloaded. The "
                                           "second and third columns contain the directories where the quotes have been "
                                           "stored. You can change the directories in the \"Symbol List->Edit\" dialog."),
                            group);
    note->setWordWrap(true);
    groupLayout->addWidget(note);
    m_rows->setHeaderLabels({QStringLiteral("Symbol List"), QStringLiteral("MetaStock Directory"),
                             QStringLiteral("ASCII Directory")});
    m_rows->setRootIsDecorated(false);
    m_rows->setAllColumnsShowFocus(true);
    m_rows->setColumnWidth(0, 150);
    m_rows->setColumnWidth(1, 160);
    m_rows->setColumnWidth(2, 160);
    groupLayout->addWidget(m_rows);
    for (const QString &path : listPaths) {
        if (oneFolder) {
            new QTreeWidgetItem(m_rows, {path, metaStockFolder, textFolder});
            continue;
        }
        // A fresh object for each path, so no folders of the list read before can show in this
        // row.
        CSymbolList list;
        if (lists.Read(path, true, false, list))
            new QTreeWidgetItem(m_rows, {TextHelpers::GetFileNameFromPath(path), list.GetMetaStockFolder(),
                                         list.GetAsciiFolder()});
    }
    // List names and folders are shown whole.
    for (int c = 0; c < 3; ++c)
        m_rows->resizeColumnToContents(c);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgDownloadReport::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_notAgain);
    layout->addWidget(buttons);
    // Room for the three columns plus 80 pixels, at least 520 wide, then cut to nine tenths of the
    // screen: columns of 1200 ask for 1280, and a screen 1366 wide allows 1229.
    int width = 80;
    for (int c = 0; c < 3; ++c)
        width += m_rows->columnWidth(c);
    QSize size(std::max(width, 520), 320);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

// The Close button and Escape both end here, as the dialog offers no OK. The setting is written
// each time: 1 with the box clear, 0 with it ticked.
void CDlgDownloadReport::reject()
{
    TickhaulProfile::WriteProfileInt(OptionsSection, QStringLiteral("m_bDisplayDownloadReport"),
                                     m_notAgain->isChecked() ? 0 : 1);
    QDialog::reject();
}

CDlgStartEndTime::CDlgStartEndTime(QWidget *parent)
    : QDialog(parent)
    , m_window(new QCheckBox(QStringLiteral("&Download only quotes that are between following time period"), this))
    , m_start(new QTimeEdit(this))
    , m_end(new QTimeEdit(this))
{
    setWindowTitle(QStringLiteral("Start/End Time"));
    m_start->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_end->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_window->setChecked(profileInt(TimeSection, "m_bCertainTimeInterval", 0) != 0);
    // Hours and minutes are clamped because a QTime outside 0 to 23 and 0 to 59 is invalid: a
    // stored hour of 24 becomes 23. Both times start at 09:00 when nothing is stored.
    m_start->setTime(QTime(std::clamp(profileInt(TimeSection, "iStartHour", 9), 0, 23),
                           std::clamp(profileInt(TimeSection, "iStartMinute", 0), 0, 59)));
    m_end->setTime(QTime(std::clamp(profileInt(TimeSection, "iEndHour", 9), 0, 23),
                         std::clamp(profileInt(TimeSection, "iEndMinute", 0), 0, 59)));
    auto enable = [this] {
        m_start->setEnabled(m_window->isChecked());
        m_end->setEnabled(m_window->isChecked());
    };
    // Run once by hand, as the box got its state before the signal was connected.
    enable();
    connect(m_window, &QCheckBox::toggled, this, enable);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgStartEndTime::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgStartEndTime::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_window);
    layout->addWidget(new QLabel(QStringLiteral("Start time"), this));
    layout->addWidget(m_start);
    layout->addWidget(new QLabel(QStringLiteral("End time"), this));
    layout->addWidget(m_end);
    layout->addWidget(buttons);
}

// The hour is not padded, so the texts differ in length: 14:05:09 gives "140509", one character
// more than a time before ten. They order correctly as numbers but not as texts, where "93000"
// comes after "140509".
QString CDlgStartEndTime::TimeText(const QTime &time)
{
    return QString::number(time.hour()) + TextHelpers::IntToText(time.minute(), true)
           + TextHelpers::IntToText(time.second(), true);
}

// The two times are filled in even when the box is clear, so the flag has to be read with them.
// Seconds go into the texts but not into the profile, so the next dialog opens with them at 00.
void CDlgStartEndTime::accept()
{
    m_bCertainTimeInterval = m_window->isChecked();
    m_strStartTime = TimeText(m_start->time());
    m_strEndTime = TimeText(m_end->time());
    TickhaulProfile::WriteProfileInt(TimeSection, QStringLiteral("iStartHour"), m_start->time().hour());
    TickhaulProfile::WriteProfileInt(TimeSection, QStringLiteral("iStartMinute"), m_start->time().minute());
    TickhaulProfile::WriteProfileInt(TimeSection, QStringLiteral("iEndHour"), m_end->time().hour());
    TickhaulProfile::WriteProfileInt(TimeSection, QStringLiteral("iEndMinute"), m_end->time().minute());
    TickhaulProfile::WriteProfileInt(TimeSection, QStringLiteral("m_bCertainTimeInterval"), m_bCertainTimeInterval ? 1 : 0);
    QDialog::accept();
}

CDlgLastUsedLists::CDlgLastUsedLists(QWidget *parent)
    : QDialog(parent)
    , m_tree(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Last Used Symbol Lists"));
    m_tree->setHeaderHidden(true);
    // Entries are stored as m_strList0, m_strList1 and so on, while the captions count from 1. An
    // entry "a.tkh;b.tkh" becomes one node with two children.
    const int count = profileInt(UsedSection, "m_iCurrentNumber", 0);
    for (int i = 0; i < count; ++i) {
        const QString entry = TickhaulProfile::GetProfileString(UsedSection, QStringLiteral("m_strList") + QString::number(i));
        // An empty entry adds no node but keeps its number.
        if (entry.isEmpty())
            continue;
        auto *node = new QTreeWidgetItem(m_tree, {ListsNode + QStringLiteral(" (") + QString::number(i + 1) + u')'});
        node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        for (const QString &part : entry.split(u';'))
            new QTreeWidgetItem(node, {part});
        node->setExpanded(true);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgLastUsedLists::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgLastUsedLists::reject);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CDlgLastUsedLists::updateOk);
    // The double-clicked item is also the current one by now, which matters because accept looks
    // at the current item.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->text(0).startsWith(ListsNode))
            accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
    updateOk();
    resize(420, 300);
}

// A single list below a node cannot be confirmed on its own; only the whole download can.
void CDlgLastUsedLists::updateOk()
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    m_ok->setEnabled(item && item->text(0).startsWith(ListsNode));
}

// Checks the item itself, because a direct call gets here without the button's enabled state. With
// no download node current the dialog stays open. The children's texts go to m_result in their
// stored order.
void CDlgLastUsedLists::accept()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || !item->text(0).startsWith(ListsNode))
        return;
    for (int c = 0; c < item->childCount(); ++c)
        m_result.append(item->child(c)->text(0));
    QDialog::accept();
}
