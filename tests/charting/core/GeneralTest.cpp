/*
 * Exercises the small services the charting code leans on: settings, window placement, sorting,
 * the busy pointer, progress events, registry values and language codes. Most tests feed literal
 * values and compare the result, while the settings and registry tests write to a store or file
 * and read it back. The busy pointer and the current Events object are held globally as plain
 * pointers, so the tests that set them must clear them before their local objects go away.
 */
#include "charting/core/General.h"

#include "charting/core/Events.h"
#include "charting/core/LocaleInfo.h"
#include "charting/core/Registry.h"
#include "charting/core/Utilities.h"
#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Utf16Text.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

TEST(SettingsTest, ReadAndWriteThroughTheStore)
{
    CoreFixture f;
    EXPECT_EQ(General::ReadIni(s(u"Options"), s(u"DoneUKSettings")), QString());
    General::WriteIni(s(u"Options"), s(u"DoneUKSettings"), s(u"1"));
    EXPECT_EQ(General::ReadIni(s(u"Options"), s(u"DoneUKSettings")), s(u"1"));
}

TEST(SettingsTest, IniFileValuesAndDefaults)
{
    CoreFixture f;
    const QString path = f.env.programDir() + s(u"/CorvaneApp.cfg");
    // The file does not exist yet, so the default comes back.
    EXPECT_EQ(General::ReadIniFile(path, s(u"Software"), s(u"LanguageID"), s(u"dflt")), s(u"dflt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Section and key are in small letters here but asked for with capitals, so the lookup must
    // ignore case. The 1200 characters of Long exceed what is returned, and the value is cut to
    // 999.
    file.write("[software]\r\nlanguageid=0407\r\nLong=" + QByteArray(1200, 'x') + "\r\n");
    file.close();
    EXPECT_EQ(General::ReadIniFile(path, s(u"Software"), s(u"LanguageID"), QString()), s(u"0407"));
    EXPECT_EQ(General::ReadIniFile(path, s(u"Software"), s(u"Missing"), s(u"d")), s(u"d"));
    EXPECT_EQ(General::ReadIniFile(path, s(u"Other"), s(u"LanguageID"), s(u"d")), s(u"d"));
    EXPECT_EQ(General::ReadIniFile(path, s(u"Software"), s(u"Long"), QString()).size(), 999);
}

TEST(FormDefaultsTest, PlacementValues)
{
    CoreFixture f;
    // The third number is the top, the fourth the left and the last the window state.
    const auto p = General::parseFormSize(s(u"0,0,5000,0,2"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->height, 0);
    EXPECT_EQ(p->top, 5000);
    EXPECT_EQ(p->state, 2);
    // An empty value means nothing was saved: no placement and no error question, unlike the
    // damaged values below.
    EXPECT_FALSE(General::parseFormSize(QString()));
    EXPECT_TRUE(f.presenter.asked.empty());

    // One answer for each damaged value: the first has too few numbers, the other two hold 40000,
    // which does not fit a signed 16-bit number. Abort gives up the placement, while Ignore leaves
    // the failing left at 0 and still reads the state 2 after it.
    f.presenter.answers = {ErrorAction::Abort, ErrorAction::Abort, ErrorAction::Ignore};
    EXPECT_FALSE(General::parseFormSize(s(u"1,2,3")));
    EXPECT_FALSE(General::parseFormSize(s(u"1,2,3,40000,0")));
    const auto ignored = General::parseFormSize(s(u"1,2,3,40000,2"));
    ASSERT_TRUE(ignored);
    EXPECT_EQ(ignored->left, 0);
    EXPECT_EQ(ignored->state, 2);
    EXPECT_EQ(f.presenter.asked.size(), 3u);

    const General::FormPlacement normal{3000, 4000, 100, 200, 0};
    EXPECT_EQ(General::formSizeValue(normal, 0, QString()), s(u"3000,4000,100,200,0"));
    // Only state 0 writes the window's present position. For the other states the position comes
    // from the old value, or is zeros without one, so a maximised size never replaces the normal
    // one.
    EXPECT_EQ(General::formSizeValue(normal, 2, QString()), s(u"0,0,0,0,2"));
    EXPECT_EQ(General::formSizeValue(normal, 2, s(u"1,2,3,4,0")), s(u"1,2,3,4,2"));
    // State 1 is not saved as such: the old position stays and the state becomes 0.
    EXPECT_EQ(General::formSizeValue(normal, 1, s(u"1,2,3,4,2")), s(u"1,2,3,4,0"));
}

TEST(SortTest, WorkedExamples)
{
    std::vector<int32_t> a{3, 1, 2};
    General::SortArray(a);
    EXPECT_EQ(a, (std::vector<int32_t>{1, 2, 3}));
    std::vector<int32_t> b{0, -1, -2};
    General::SortArray(b);
    EXPECT_EQ(b, (std::vector<int32_t>{-2, -1, 0}));

    QStringList texts{s(u"b"), s(u"B"), s(u"a")};
    General::SortStringArray(texts);
    // The order goes by character code, B being 66, a 97 and b 98, and not by the alphabet.
    EXPECT_EQ(texts, (QStringList{s(u"B"), s(u"a"), s(u"b")}));

    const std::vector<double> keys{5.0, 1.0, 3.0};
    std::vector<int32_t> indexes{1, 2, 3};
    // Only the indexes move. They count from 1, so the keys 5, 1, 3 give 2, 3, 1: the smallest key
    // is the second, then the third, then the first.
    General::SortArrayDouble(keys, indexes, 1);
    EXPECT_EQ(indexes, (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(keys, (std::vector<double>{5.0, 1.0, 3.0}));

    std::vector<int32_t> empty;
    General::SortArray(empty);
    EXPECT_TRUE(empty.empty());
}

// Records what the busy pointer was switched to.
class FakePointer : public General::MousePointer
{
public:
    // Any shape other than 0 counts as set by somebody, which lets the test below use 3 for a
    // foreign pointer.
    bool isDefault() const override { return shape == 0; }
    void setDefault() override { shape = 0; }
    void setBusy() override { shape = 11; }
    int shape = 0;
};

TEST(BusyStateTest, NestingRules)
{
    CoreFixture f;
    FakePointer pointer;
    General::setMousePointer(&pointer);
    // The count is shared by the whole program, so it must start from 0 for the numbers below to
    // hold.
    General::resetBusyCount();

    General::SetMouseBusy(true);
    // The second call raises the count to 2. The first idle call brings it to 1 and keeps the busy
    // shape, and only the second restores the default.
    General::SetMouseBusy(true);
    EXPECT_EQ(pointer.shape, 11);
    General::SetMouseBusy(false);
    EXPECT_EQ(pointer.shape, 11);
    General::SetMouseBusy(false);
    EXPECT_EQ(pointer.shape, 0);

    // An unmatched idle call goes below 0; the next busy call starts again at 1.
    General::SetMouseBusy(false);
    EXPECT_EQ(General::busyCount(), -1);
    General::SetMouseBusy(true);
    EXPECT_EQ(General::busyCount(), 1);
    General::SetMouseBusy(false);
    EXPECT_EQ(pointer.shape, 0);

    // Another pointer set elsewhere stays until the count comes back to 0.
    pointer.shape = 3;
    General::SetMouseBusy(true);
    EXPECT_EQ(pointer.shape, 3);
    General::SetMouseBusy(false);
    EXPECT_EQ(pointer.shape, 0);
    // The pointer object is local, so General must let go of it before the test returns.
    General::setMousePointer(nullptr);
    General::resetBusyCount();
}

TEST(EventsTest, RaisesToSubscribersAndIsQuietWithoutThem)
{
    Events events;
    events.SetStatus(0.5f);   // no subscriber: nothing happens
    float got = -1;
    QString text;
    // Sender and receiver live in the same thread, so the slots run before SetStatus returns and
    // the values can be compared at once.
    QObject::connect(&events, &Events::StatusValueChanged, &events, [&](float v) { got = v; });
    QObject::connect(&events, &Events::StatusTextChanged, &events, [&](const QString &t) { text = t; });
    events.SetStatus(0.25f);
    events.SetLabel(s(u"Opening"));
    EXPECT_EQ(got, 0.25f);
    EXPECT_EQ(text, s(u"Opening"));
    Events::setCurrent(&events);
    EXPECT_EQ(Events::current(), &events);
    // The Events object dies at the end of this test, and current() would otherwise keep pointing
    // to it.
    Events::setCurrent(nullptr);
}

TEST(RegistryTest, KeyNamesAndValueTexts)
{
    EXPECT_TRUE(Registry::ValidKeyName(QString()));
    EXPECT_TRUE(Registry::ValidKeyName(s(u"Software\\AmiBroker\\Defaults")));
    // A backslash may only stand between two names, so a leading, trailing or doubled one makes
    // the key invalid.
    EXPECT_FALSE(Registry::ValidKeyName(s(u"\\Software")));
    EXPECT_FALSE(Registry::ValidKeyName(s(u"Software\\")));
    EXPECT_FALSE(Registry::ValidKeyName(s(u"Software\\\\X")));

    // The four bytes are stored lowest first, so 78 56 34 12 reads as 12345678. Small numbers are
    // padded to six digits, not eight, as the next line shows.
    EXPECT_EQ(Registry::valueText(Registry::REG_DWORD, QByteArray::fromHex("78563412")), s(u"&h12345678"));
    EXPECT_EQ(Registry::valueText(Registry::REG_DWORD, QByteArray::fromHex("01000000")), s(u"&h000001"));
    // The length 8 takes in the closing zero byte after seven characters, and that byte must not
    // appear in the text.
    EXPECT_EQ(Registry::valueText(Registry::REG_SZ, QByteArray("C:\\Data", 8)), s(u"C:\\Data"));
    EXPECT_EQ(Registry::valueText(Registry::REG_BINARY, QByteArray("ab")), QString());
}

TEST(RegistryTest, ReadsTheStandInStore)
{
    CoreFixture f;
    {
        // The inner block matters: QSettings writes its changes at the latest when it is
        // destroyed, so the file is complete before anything is read.
        QSettings store(Registry::standInFilePath(), QSettings::IniFormat);
        store.setValue(s(u"HKEY_CURRENT_USER/Software/AmiBroker/Defaults/DataDir"), s(u"/data/ab"));
        store.setValue(s(u"HKEY_CURRENT_USER/Software/AmiBroker/Defaults/Count"), s(u"dword:12345678"));
    }
    const auto read = [](const QString &key, const QString &name) {
        return Utilities::GetSettingGlobal(Registry::HKEY_CURRENT_USER, key, name, s(u"dflt"));
    };
    EXPECT_EQ(read(s(u"Software\\AmiBroker\\Defaults"), s(u"DataDir")), s(u"/data/ab"));
    EXPECT_EQ(read(s(u"Software\\AmiBroker\\Defaults"), s(u"Count")), s(u"&h12345678"));
    EXPECT_EQ(read(s(u"Software\\AmiBroker\\Defaults"), s(u"Missing")), s(u"dflt"));
    // The same key with a leading backslash is invalid and yields the default, although the value
    // exists.
    EXPECT_EQ(read(s(u"\\Software\\AmiBroker\\Defaults"), s(u"DataDir")), s(u"dflt"));
}

TEST(LocaleInfoTest, WindowsCodesFromLinuxLocales)
{
    struct Case { const char *name; const char16_t *code; };
    // The last row of pairs covers the fallbacks: de_BE gets the code of de_DE, and the C locale
    // gets US English.
    const Case cases[] = {
        {"en_US", u"0409"}, {"en_GB", u"0809"}, {"de_DE", u"0407"}, {"de_CH", u"0807"},
        {"fr_FR", u"040C"}, {"es_ES", u"0C0A"}, {"zh_CN", u"0804"}, {"zh_TW", u"0404"},
        {"de_BE", u"0407"}, {"C", u"0409"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocaleInfo::windowsLanguageCode(QLocale(QString::fromLatin1(c.name))), s(c.code));
    }
}

} // namespace
