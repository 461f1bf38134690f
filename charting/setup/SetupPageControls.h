#pragma once

#include "charting/setup/OutsideSourceSettings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class JetDatabase;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;
class SearchableCombo;

// The controls the set-up window and the data wizard share on their TC2000 and text-file
// pages, and the small pieces both build their pages from.
namespace SetupPageControls {

QString text(int id, const char *english);
QLabel *wrappedLabel(const QString &caption, QWidget *parent);
QFrame *etchedLine(QWidget *parent);
// The note beside a source this system cannot open (DDSSetup::unavailableNote), in bold.
QLabel *unavailableLabel(int32_t sourceId, QWidget *parent);

// Fills the list with the TC2000 types, each ticked by its include mark; answers what was
// read (the stored type included).
OutsideSourceSettings::TC2000Settings loadTC2000List(QListWidget *list, JetDatabase &db,
                                                     const std::function<QString(int32_t)> &typeString);
std::vector<OutsideSourceSettings::TC2000Entry> tc2000Entries(const QListWidget *list);
// Ticks or clears every row and leaves no current row.
void setAllTicked(QListWidget *list, bool ticked);

// The stored text-file folder and format into the box and the list (no entry when the format
// is not among them), and back.
void loadTextFileSettings(JetDatabase &db, QLineEdit *folder, SearchableCombo *formats,
                          const std::function<int32_t(const QString &)> &formatId);
void saveTextFileSettings(JetDatabase &db, const QLineEdit *folder, const SearchableCombo *formats,
                          const std::function<QString(int32_t)> &formatFileName);

} // namespace SetupPageControls
