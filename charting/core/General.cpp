/*
 * Provides helpers that need no window: settings and INI reading, the text form of a window
 * placement, in-place sorts and a nesting busy pointer. parseFormSize and formSizeValue share one
 * comma-separated layout of height, width, top, left and state, so a change to one needs the
 * other. The sorts differ only in how they compare and swap, and SetMouseBusy keeps one
 * program-wide counter beside the installed pointer.
 */
#include "charting/core/General.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "platform/inifile/IniFile.h"
#include "platform/runtime/VbNumbers.h"
#include "platform/settings/SettingsStore.h"

#include <QFileInfo>

#include <limits>

namespace {

// Stands for the pointer until the window library installs the real one.
class PlainPointer : public General::MousePointer
{
public:
    bool isDefault() const override { return !m_busy; }
    void setDefault() override { m_busy = false; }
    void setBusy() override { m_busy = true; }

private:
    bool m_busy = false;
};

PlainPointer plainPointer;
General::MousePointer *installedPointer = &plainPointer;
int busyCounter = 0;

constexpr int kIniBufferCharacters = 999;   // a setting's value is read up to this length

} // namespace

namespace General {

QString ReadIni(const QString &section, const QString &key)
{
    return SettingsStore::corvane().value(section, key);
}

void WriteIni(const QString &section, const QString &key, const QString &value)
{
    SettingsStore::corvane().setValue(section, key, value);
}

QString ReadIniFile(const QString &file, const QString &section, const QString &key,
                    const QString &defaultValue)
{
    const QFileInfo info(file);
    QString result = defaultValue;
    if (info.isFile()) {
        IniFile ini;
        if (ini.load(file))
            result = ini.profileString(section, key, defaultValue);
    }
    // The cut applies to the default as well as to a value read from the file.
    return result.left(kIniBufferCharacters);
}

std::optional<FormPlacement> parseFormSize(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    // A faulty field is reported; after Ignore it reads 0, which keeps the window's own value.
    ErrorScope err(QStringLiteral("General.ReadFormDefaults"));
    const QStringList parts = value.split(u',');
    if (parts.size() < 5
        && err.report(60, RtError::fromNumber(RtErrorNumber::InvalidProcedureCall)) != ErrorAction::Ignore)
        return std::nullopt;
    // The fifth field takes all text after the fourth comma, further commas included:
    // "1,2,3,4,0,9" gives "0,9". For the others, value() gives an empty string when a part is
    // missing, so a short list can still be read after Ignore.
    const QString fifth = parts.size() >= 5 ? value.section(u',', 4) : QString();
    const QString fields[5] = {parts.value(0), parts.value(1), parts.value(2), parts.value(3), fifth};
    int16_t numbers[5] = {};
    for (int i = 0; i < 5; ++i) {
        // The array starts at 0, so an ignored field keeps 0. A field of 40000 does not fit and is
        // reported, as step 70 for the height up to 110 for the state.
        const auto n = VbNumbers::toInt16(CorvaneGen::SafeVal(fields[i]));
        if (n)
            numbers[i] = *n;
        else if (err.report(70 + 10 * i, RtError::fromNumber(RtErrorNumber::Overflow)) != ErrorAction::Ignore)
            return std::nullopt;
    }
    return FormPlacement{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
}

QString formSizeValue(const FormPlacement &normalBounds, int state, const QString &storedValue)
{
    if (state == 0) {
        return QString::number(normalBounds.height) + u',' + QString::number(normalBounds.width)
            + u',' + QString::number(normalBounds.top) + u',' + QString::number(normalBounds.left)
            + QStringLiteral(",0");
    }
    // A window that is not normal keeps its stored bounds: "300,400,10,20,0" with state 2 becomes
    // "300,400,10,20,2". The comma count guarantees that the four searches below succeed.
    QString kept = QStringLiteral("0,0,0,0,");
    if (storedValue.count(u',') >= 4) {
        qsizetype pos = -1;
        for (int i = 0; i < 4; ++i)
            pos = storedValue.indexOf(u',', pos + 1);
        kept = storedValue.left(pos + 1);
    }
    return kept + (state == 2 ? QStringLiteral("2") : QStringLiteral("0"));
}

namespace {

// The one bubble sort of the family: swap neighbours while the key before is strictly greater.
template <typename Greater, typename Swap>
void bubbleSort(qsizetype count, Greater greater, Swap swap)
{
    // Each pass moves the greatest remaining key to passEnd, so the next can stop one place
    // earlier: 3, 1, 2 becomes 1, 2, 3 in the first pass, and the second ends the sort. The count
    // is signed, so an empty list starts at -1 and skips the loop.
    for (qsizetype passEnd = count - 1; passEnd > 0; --passEnd) {
        bool exchanged = false;
        for (qsizetype j = 1; j <= passEnd; ++j) {
            if (greater(j - 1, j)) {
                swap(j - 1, j);
                exchanged = true;
            }
        }
        if (!exchanged)
            break;
    }
}

} // namespace

void SortArray(std::vector<int32_t> &values)
{
    bubbleSort(qsizetype(values.size()),
               [&](qsizetype a, qsizetype b) { return values[a] > values[b]; },
               [&](qsizetype a, qsizetype b) { std::swap(values[a], values[b]); });
}

void SortStringArray(QStringList &values)
{
    bubbleSort(values.size(),
               [&](qsizetype a, qsizetype b) { return QStringView(values[a]).compare(values[b], Qt::CaseSensitive) > 0; },
               [&](qsizetype a, qsizetype b) { values.swapItemsAt(a, b); });
}

// Keys 5, 2, 9 with a lower bound of 1 turn indexes 1, 2, 3 into 2, 1, 3. Each index sorted must
// lie between keysLowerBound and keysLowerBound + keys.size() - 1, as the lookup does not check
// it.
void SortArrayDouble(const std::vector<double> &keys, std::vector<int32_t> &indexes,
                     int32_t keysLowerBound)
{
    const auto key = [&](qsizetype position) {
        return keys[size_t(indexes[size_t(position)] - keysLowerBound)];
    };
    bubbleSort(qsizetype(std::min(keys.size(), indexes.size())),
               [&](qsizetype a, qsizetype b) { return key(a) > key(b); },
               [&](qsizetype a, qsizetype b) { std::swap(indexes[size_t(a)], indexes[size_t(b)]); });
}

void setMousePointer(MousePointer *pointer)
{
    installedPointer = pointer ? pointer : &plainPointer;
}

void SetMouseBusy(bool busy)
{
    ErrorScope err(QStringLiteral("General.SetMouseBusy"));
    if (busy) {
        // A default pointer restarts the count at 1 whatever it was, so surplus idle calls are
        // forgotten: from -1, one busy call gives 1, and one idle call then gives 0 and restores
        // the pointer.
        if (installedPointer->isDefault()) {
            installedPointer->setBusy();
            busyCounter = 1;
        } else if (busyCounter >= std::numeric_limits<int16_t>::max()) {
            err.report(30, RtError::fromNumber(RtErrorNumber::Overflow));
        } else {
            ++busyCounter;
        }
        return;
    }
    if (busyCounter <= std::numeric_limits<int16_t>::min()) {
        err.report(60, RtError::fromNumber(RtErrorNumber::Overflow));
        return;
    }
    --busyCounter;
    // Only a count of exactly 0 restores the pointer; counts below it leave the pointer alone.
    if (busyCounter == 0)
        installedPointer->setDefault();
}

int busyCount()
{
    return busyCounter;
}

void resetBusyCount()
{
    busyCounter = 0;
    plainPointer.setDefault();
}

} // namespace General
