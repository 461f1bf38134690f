#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The general helpers every window and class shares that need no window: the per-user
// settings shorthand, INI-file reading, window placement values, the sorts and the busy pointer.
namespace General {

inline constexpr char16_t kFormSizeKey[] = u"FormSize";

// The per-user settings of CorvaneAppV40; a value never written reads as empty.
QString ReadIni(const QString &section, const QString &key);
void WriteIni(const QString &section, const QString &key, const QString &value);
// One key of an INI file (at most 999 characters), else the default.
QString ReadIniFile(const QString &file, const QString &section, const QString &key,
                    const QString &defaultValue);

// A window placement as the FormSize value holds it, in twips: 0 in a bound keeps the
// window's own value; state 0 normal, 1 minimised, 2 maximised.
struct FormPlacement
{
    int16_t height = 0, width = 0, top = 0, left = 0, state = 0;
};
// A value with fewer than four commas or a field outside 16 bits is reported through the error
// handler ("General.ReadFormDefaults"): after Ignore the faulty fields read 0, else nullopt.
// An empty value is nullopt, unreported.
std::optional<FormPlacement> parseFormSize(const QString &value);
// The value to store for a window: normal bounds when normal, else the stored bounds kept
// (or "0,0,0,0,") with the state (minimised written as 0, maximised as 2).
QString formSizeValue(const FormPlacement &normalBounds, int state, const QString &storedValue);

// Bubble sorts in place, stable, ending early after a pass without exchange.
void SortArray(std::vector<int32_t> &values);
void SortStringArray(QStringList &values);   // binary order of UTF-16 code units
// Reorders indexes (positions of keys, keys starting at keysLowerBound) so the keys ascend.
void SortArrayDouble(const std::vector<double> &keys, std::vector<int32_t> &indexes,
                     int32_t keysLowerBound = 0);

// The application-wide mouse pointer that SetMouseBusy switches; the window library installs
// the real one, tests a fake.
class MousePointer
{
public:
    virtual ~MousePointer() = default;
    virtual bool isDefault() const = 0;
    virtual void setDefault() = 0;
    virtual void setBusy() = 0;
};
void setMousePointer(MousePointer *pointer);   // not owned; nullptr removes it

// Nesting busy pointer: the first busy call shows the hourglass, the matching idle call
// restores the default pointer.
void SetMouseBusy(bool busy);
int busyCount();
void resetBusyCount();   // tests only

} // namespace General
