/*
 * Builds small widgets for the set-up pages and moves the TC2000 and text-file settings between
 * their controls and OutsideSourceSettings. For TC2000, loadTC2000List puts each type's id into
 * its row, and tc2000Entries reads ids and ticks back in the form SaveTC2000 takes. For text
 * files, the caller's callbacks translate between the stored format name and the id held by the
 * combo box. Widgets are created with the given parent, which owns them under Qt's rules.
 */
#include "charting/setup/SetupPageControls.h"

#include "charting/core/Language.h"
#include "charting/setup/DDSSetup.h"
#include "platform/searchable/SearchableCombo.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace SetupPageControls {

QString text(int id, const char *english)
{
    return Language::GetString(id, QString::fromUtf8(english));
}

QLabel *wrappedLabel(const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setWordWrap(true);
    return label;
}

QLabel *unavailableLabel(int32_t sourceId, QWidget *parent)
{
    QLabel *label = wrappedLabel(DDSSetup::unavailableNote(sourceId), parent);
    label->setObjectName(QStringLiteral("lblUnavailable"));
    // The label's font is copied, changed and set again, so only the weight departs from what the
    // label already used.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame *etchedLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

OutsideSourceSettings::TC2000Settings loadTC2000List(QListWidget *list, JetDatabase &db,
                                                     const std::function<QString(int32_t)> &typeString)
{
    const auto settings = OutsideSourceSettings::LoadTC2000List(db, typeString);
    for (const auto &entry : settings.entries) {
        // Constructing the item with the list appends it and gives the list ownership. Rows
        // already present are not cleared, so a second load into the same list would double them.
        auto *item = new QListWidgetItem(entry.text, list);
        item->setData(Qt::UserRole, entry.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.include ? Qt::Checked : Qt::Unchecked);
    }
    return settings;
}

std::vector<OutsideSourceSettings::TC2000Entry> tc2000Entries(const QListWidget *list)
{
    std::vector<OutsideSourceSettings::TC2000Entry> entries;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *item = list->item(i);
        // The text is the row's caption, type text included, not the bare stored name. Saving
        // relies on the id and the tick alone.
        entries.push_back({item->text(), item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked});
    }
    return entries;
}

void setAllTicked(QListWidget *list, bool ticked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    list->setCurrentRow(-1);
}

void loadTextFileSettings(JetDatabase &db, QLineEdit *folder, SearchableCombo *formats,
                          const std::function<int32_t(const QString &)> &formatId)
{
    const auto settings = OutsideSourceSettings::LoadTextFileSettings(db);
    folder->setText(settings.folder);
    // An absent lookup gives id 0, which is then searched for like any other id.
    const int32_t id = formatId ? formatId(settings.formatName) : 0;
    formats->setCurrentIndex(formats->findEntryData(id));
}

void saveTextFileSettings(JetDatabase &db, const QLineEdit *folder, const SearchableCombo *formats,
                          const std::function<QString(int32_t)> &formatFileName)
{
    const int index = formats->currentIndex();
    // Without a selected row or a lookup the format stays a null string, which
    // SaveTextFileSettings stores as empty text. The folder is stored in its cleaned form, while
    // the box keeps what was typed.
    const QString format = index >= 0 && formatFileName ? formatFileName(formats->entryData(index)) : QString();
    OutsideSourceSettings::SaveTextFileSettings(db, folder->text(), format);
}

} // namespace SetupPageControls
