/*
 * Drives the file format window with real clicks and key presses and checks the fields, the list,
 * the definition files on disk and the refresh callback. The fixture writes two definition files
 * and fixes the locale; each test calls open() itself, so it can change settings or texts first.
 * Modal windows block the click that opens them, so their answers are queued in a ModalScript
 * beforehand. Saved values are read back from disk with key(), which keeps them apart from what
 * the window only holds in memory.
 */
#include "charting/core/Dialog.h"
#include "charting/dataio/ui/frmFileFormatSetup.h"
#include "charting/formats/clsFileFormat.h"
#include "charting/formats/UserLocale.h"
#include "platform/inifile/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/WholeText.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Utf16Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Answers the modal windows the window opens, one action per window, in order.
class ModalScript
{
public:
    using Action = std::function<void(QWidget *)>;

    ModalScript()
    {
        // With an interval of 0 the timer ticks whenever an event loop runs, including the nested
        // loop of a modal window, which is where the answers are needed.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // An action is spent only on a visible modal window, so it can be queued long before.
            // With the queue empty nothing is clicked, and an unexpected box stays open and blocks
            // the test.
            if (!modal || !modal->isVisible() || m_actions.empty())
                return;
            // Copied before pop_front destroys the stored one, and taken off before it runs, so
            // the queue then holds only the answers still to come.
            const Action action = m_actions.front();
            m_actions.pop_front();
            action(modal);
        });
        m_timer.start();
    }
    // Checked when the script leaves scope, which is at the end of each pass where a loop declares
    // its own.
    ~ModalScript() { EXPECT_TRUE(m_actions.empty()) << "modal windows expected but not shown"; }

    // The next message box: its title and text are recorded, then the button is clicked.
    void answer(QMessageBox::StandardButton button)
    {
        m_actions.push_back([this, button](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // A failed assert leaves only this action, not the test; the action is spent and the
            // window is not closed by it.
            ASSERT_NE(box, nullptr);
            // Title and text are read before the click, since the box may be gone after it.
            titles.push_back(box->windowTitle());
            texts.push_back(box->text());
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        });
    }
    // For modal windows that are no message box, or need more than one button pressed.
    void then(Action action) { m_actions.push_back(std::move(action)); }

    std::vector<QString> titles;
    std::vector<QString> texts;

private:
    QTimer m_timer;
    std::deque<Action> m_actions;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates missing folders on the way, so the subfolder Import needs no step of its own.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Text mode is not set, so the line ends go out as given. The file is flushed and closed when
    // it leaves scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString key(const QString &path, const char16_t *name)
{
    // Loads the file anew on every call, so it sees what is on disk now. A key that is absent
    // reads as an empty string, which is how the tests check for a value that was not written.
    IniFile ini;
    ini.load(path);
    return ini.profileString(u"Settings", QStringView(name));
}

// Replaces a field's text as the user would: select all, then type.
void type(QLineEdit *box, const QString &text)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    // An empty text types nothing and leaves the field cleared, which the tests use to blank a
    // field.
    QTest::keyClicks(box, text);
}

void click(QWidget *button)
{
    // Returns only after any modal window opened by the click has closed, so its answer must
    // already be in the script.
    QTest::mouseClick(button, Qt::LeftButton);
}

// A program folder with two definition files, the editing note silenced and the window open.
class FormatWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The number tests rest on this locale: "1,000" reads as a thousand and "2.5" as two and a
        // half.
        UserLocale::setCurrent(QLocale(QLocale::English, QLocale::UnitedStates));
        // With the note left on, each test that starts an edit would have to answer it first. The
        // test of the note switches it back on.
        Dialog::DontShowMessageAgain(s(Dialog::kEditFileFormat));
        const QString folder = f.env.programDir() + s(u"/DataFormats/");
        writeFile(folder + s(u"Import/yahoo.DEF"),
                  "[Settings]\r\nName=yahoo csv\r\nColumns=Date,Open,High,Low,Close,Volume\r\n"
                  "Separator=,\r\nHeaderLine=Y\r\nDateFormat=yyyy-mm-dd\r\n");
        // Holds the awkward values on purpose: blanks around a column, a lower-case code, and two
        // custom settings at once, of which the window can show one.
        writeFile(folder + s(u"Bourse.DEF"),
                  "[Settings]\r\nName=Bourse\r\nColumns=Code, Date ,Close\r\nSeparator=TAB\r\n"
                  "AmountInCents=Y\r\nFilenameContains=code\r\nTimeFormat=hh:mm\r\n"
                  "VolumeDisplayedAs=100\r\nDecimalChar=,\r\nYearOffset=5\r\n"
                  "CombineNameAndCode=Y\r\nFilenameExtention=TXT\r\n");
    }
    void TearDown() override { UserLocale::setCurrent(QLocale::system()); }

    void open()
    {
        // Only records what the window reports. The record belongs to the fixture, so it goes on
        // growing when a test opens the window a second time.
        window = std::make_unique<frmFileFormatSetup>([this](int32_t message, QWidget *source) {
            refreshes.push_back({message, source});
        });
        window->show();
        window->activateWindow();
        // Waiting matters because the application has a focus widget only while one of its windows
        // is active. The assert ends open() alone, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Clicks the list entry with the name.
    void choose(const QString &name)
    {
        const auto items = window->lstFileFormats->findItems(name, Qt::MatchExactly);
        // Exactly one entry may carry the name; with two formats of the same name this helper
        // cannot be used.
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        QListWidget *list = window->lstFileFormats;
        // Item rectangles are given in viewport coordinates, so the click goes to the viewport and
        // not to the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
        // Confirms that the click landed and that the window did not move the selection elsewhere.
        ASSERT_EQ(list->currentItem(), items.first());
    }

    // Stays valid after a rename, because saving under a new name keeps the file.
    QString bourse() const { return f.env.programDir() + s(u"/DataFormats/Bourse.DEF"); }

    // Declared before the window, so the program folder and the rest of the environment are still
    // there when the window is destroyed.
    CoreFixture f;
    std::unique_ptr<frmFileFormatSetup> window;
    // Each entry is the message number and the source window, in the order of the calls.
    std::vector<std::pair<int32_t, QWidget *>> refreshes;
};

QStringList listNames(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text() + u'#' + list->item(i)->data(Qt::UserRole).toString();
    return names;
}

TEST_F(FormatWindowTest, OpensWithTheSortedFormatsAndShowsTheFirst)
{
    open();
    EXPECT_EQ(window->windowTitle(), s(u"File Format Setup"));
    // Sorted without regard to case; item data leads back to the slot.
    EXPECT_EQ(listNames(window->lstFileFormats),
              QStringList({s(u"Bourse#3"), s(u"Corvane#1"), s(u"yahoo csv#2")}));
    EXPECT_EQ(window->lstFileFormats->currentRow(), 0);
    EXPECT_EQ(window->txtName->text(), s(u"Bourse"));
    QStringList items;
    for (int i = 0; i < window->cboFilenameContains->count(); ++i)
        items << window->cboFilenameContains->itemText(i);
    // The positions matter below, where index 2 is chosen to get Code.
    EXPECT_EQ(items, QStringList({s(u"Nothing"), s(u"Name"), s(u"Code"), s(u"Date")}));

    // Browsing: the list side open, the fields, Save and Cancel closed.
    EXPECT_FALSE(window->isEditing());
    // The casts give the braced list one element type; pointers to different widget classes would
    // not agree on one.
    for (QWidget *w : {static_cast<QWidget *>(window->lstFileFormats), static_cast<QWidget *>(window->cmdEdit),
                       static_cast<QWidget *>(window->cmdDelete), static_cast<QWidget *>(window->cmdAdd),
                       static_cast<QWidget *>(window->cmdClose), static_cast<QWidget *>(window->fraOptions)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget *w : {static_cast<QWidget *>(window->txtName), static_cast<QWidget *>(window->cboFilenameContains),
                       static_cast<QWidget *>(window->chkAmountInCents), static_cast<QWidget *>(window->txtFileExtension),
                       static_cast<QWidget *>(window->cmdSave), static_cast<QWidget *>(window->cmdCancel)})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(window->txtColumns->maxLength(), 100);

    EXPECT_FALSE(window->grab().isNull());
}

TEST_F(FormatWindowTest, ShowsEveryValueOfTheChosenFormat)
{
    open();
    struct Row { const char16_t *format, *name, *columns, *contains, *separator, *date, *time,
                 *header, *volume, *decimal, *customName, *customValue, *extension; bool cents; };
    // The fields show the values as understood, not as written: HeaderLine=Y appears as 1 and a
    // missing one as 0, code appears as CODE, a missing volume unit as 1 for yahoo csv, and the
    // blanks around Date are gone. Of Bourse's two custom settings only CombineNameAndCode is
    // shown; its YearOffset is not.
    const Row rows[] = {
        {u"Bourse", u"Bourse", u"Code,Date,Close", u"CODE", u"TAB", u"", u"hh:mm", u"0", u"100",
         u",", u"CombineNameAndCode", u"Yes", u"TXT", true},
        {u"yahoo csv", u"yahoo csv", u"Date,Open,High,Low,Close,Volume", u"", u",",
         u"yyyy-mm-dd", u"", u"1", u"1", u"", u"", u"", u"", false},
        {u"Corvane", u"Corvane", u"Code,Name,Date,Open,High,Low,Close,Volume", u"", u",",
         u"dd/mm/yyyy", u"", u"0", u"100", u".", u"ErrorIfIncompleteLine", u"No", u"CVD", false},
    };
    // Bourse comes first with almost every field filled, so a value left over from it, such as
    // hh:mm, would show up in the next row, where the time is empty.
    for (const Row &r : rows) {
        SCOPED_TRACE(QString::fromUtf16(r.format).toStdString());
        choose(s(r.format));
        EXPECT_EQ(window->txtName->text(), s(r.name));
        EXPECT_EQ(window->txtColumns->text(), s(r.columns));
        EXPECT_EQ(window->cboFilenameContains->currentText(), s(r.contains));
        EXPECT_EQ(window->txtColumnSeparator->text(), s(r.separator));
        EXPECT_EQ(window->txtDateFormat->text(), s(r.date));
        EXPECT_EQ(window->txtTimeFormat->text(), s(r.time));
        EXPECT_EQ(window->txtHeaderLines->text(), s(r.header));
        EXPECT_EQ(window->chkAmountInCents->isChecked(), r.cents);
        EXPECT_EQ(window->txtVolumeUnits->text(), s(r.volume));
        EXPECT_EQ(window->txtDecimalChar->text(), s(r.decimal));
        EXPECT_EQ(window->txtCustomSettingName->text(), s(r.customName));
        EXPECT_EQ(window->txtCustomSettingValue->text(), s(r.customValue));
        EXPECT_EQ(window->txtFileExtension->text(), s(r.extension));
    }
}

// The name, the list of columns and the custom setting's name read whole for every format, the
// built-in one's eight columns and its long setting name included.
TEST_F(FormatWindowTest, NamesColumnListsAndSettingNamesReadWhole)
{
    open();
    for (const char16_t *format : {u"Bourse", u"yahoo csv", u"Corvane"}) {
        SCOPED_TRACE(QString::fromUtf16(format).toStdString());
        choose(s(format));
        for (const QLineEdit *field : {window->txtName, window->txtColumns, window->txtCustomSettingName})
            EXPECT_TRUE(showsWholeText(field)) << field->text().toStdString();
    }
}

TEST_F(FormatWindowTest, TheBuiltInFormatCanBeLookedAtOnly)
{
    open();
    choose(s(u"Corvane"));
    ModalScript script;
    // Both answers are queued at once and used in the order of the clicks, Edit first and Delete
    // second.
    script.answer(QMessageBox::Ok);
    script.answer(QMessageBox::Ok);
    click(window->cmdEdit);
    click(window->cmdDelete);
    EXPECT_EQ(script.titles, (std::vector<QString>{s(u"Cannot Edit"), s(u"Cannot Delete")}));
    EXPECT_EQ(script.texts, (std::vector<QString>{s(u"You cannot edit the Corvane format."),
                                                  s(u"You cannot delete the Corvane format.")}));
    EXPECT_FALSE(window->isEditing());
    EXPECT_EQ(window->formats().size(), 3);
}

TEST_F(FormatWindowTest, EditAndSaveWritesTheFieldsAndTellsTheOtherWindows)
{
    open();
    choose(s(u"Bourse"));
    click(window->cmdEdit);
    ASSERT_TRUE(window->isEditing());
    // Starting the edit clears the changed mark, which is set while browsing because the window
    // itself fills the fields.
    EXPECT_FALSE(window->isChanged());
    EXPECT_FALSE(window->lstFileFormats->isEnabled());
    EXPECT_FALSE(window->cmdAdd->isEnabled());
    EXPECT_TRUE(window->txtName->isEnabled());
    EXPECT_TRUE(window->cmdSave->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), window->txtName);

    // Most texts are typed with blanks around them to show that saving trims them; the separator
    // is the exception.
    type(window->txtName, s(u"  Paris Bourse "));
    type(window->txtColumns, s(u" Code , Date,Open "));
    type(window->txtColumnSeparator, s(u"; "));
    type(window->txtDateFormat, s(u" yyyymmdd "));
    type(window->txtHeaderLines, s(u"2.5"));
    // Bourse starts with the box checked, so Space switches it off, and the key then reads as
    // empty.
    QTest::keyClick(window->chkAmountInCents, Qt::Key_Space);
    type(window->txtVolumeUnits, s(u"1,000"));
    // Replaces the shown CombineNameAndCode by the other setting. Saving then writes YearOffset as
    // 7 and leaves CombineNameAndCode at Y, since clearing its name from the field does not remove
    // it.
    type(window->txtCustomSettingName, s(u" YearOffset "));
    type(window->txtCustomSettingValue, s(u" 7 "));
    type(window->txtFileExtension, s(u" csv "));
    EXPECT_TRUE(window->isChanged());
    click(window->cmdSave);

    EXPECT_FALSE(window->isEditing());
    EXPECT_EQ(key(bourse(), u"Name"), s(u"Paris Bourse"));
    EXPECT_EQ(key(bourse(), u"Columns"), s(u"Code,Date,Open"));
    // Not touched in this edit, yet the file changes from code to CODE, because the text shown in
    // the field is what gets saved.
    EXPECT_EQ(key(bourse(), u"FilenameContains"), s(u"CODE"));
    EXPECT_EQ(key(bourse(), u"DateFormat"), s(u"yyyymmdd"));
    EXPECT_EQ(key(bourse(), u"HeaderLine"), s(u"2"));
    EXPECT_EQ(key(bourse(), u"AmountInCents"), QString());
    EXPECT_EQ(key(bourse(), u"VolumeDisplayedAs"), s(u"1000"));
    EXPECT_EQ(key(bourse(), u"YearOffset"), s(u"7"));
    EXPECT_EQ(key(bourse(), u"CombineNameAndCode"), s(u"Y"));
    EXPECT_EQ(key(bourse(), u"DecimalChar"), s(u","));
    EXPECT_EQ(key(bourse(), u"FilenameExtention"), s(u"csv"));
    // The separator is kept as typed, its blank included.
    EXPECT_EQ(window->formats()[2]->Separator(), s(u"; "));

    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].first, 8);
    EXPECT_EQ(refreshes[0].second, window.get());
    EXPECT_EQ(window->lstFileFormats->currentItem()->text(), s(u"Paris Bourse"));
    // Both settings are present again after the save, so the field goes back to the one it prefers
    // and not to the one just typed.
    EXPECT_EQ(window->txtCustomSettingName->text(), s(u"CombineNameAndCode"));
    EXPECT_TRUE(window->lstFileFormats->isEnabled());
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(FormatWindowTest, NumbersAreRoundedHalfToEvenAndOtherTextsSaveAsZero)
{
    open();
    struct Case { const char16_t *header, *volume, *savedHeader, *savedVolume; };
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 1000.5 gives 1000. Text that
    // is no number counts as 0, which is written as 0 for the volume but leaves the header key
    // empty, while a header count of 1 is written as Y.
    const Case cases[] = {
        {u"2.5", u"3.5", u"2", u"4"},
        {u"abc", u"", u"", u"0"},
        {u"1", u"1000.5", u"Y", u"1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.header).toStdString());
        choose(s(u"Bourse"));
        click(window->cmdEdit);
        type(window->txtHeaderLines, s(c.header));
        type(window->txtVolumeUnits, s(c.volume));
        click(window->cmdSave);
        EXPECT_FALSE(window->isEditing());
        EXPECT_EQ(key(bourse(), u"HeaderLine"), s(c.savedHeader));
        EXPECT_EQ(key(bourse(), u"VolumeDisplayedAs"), s(c.savedVolume));
    }
}

TEST_F(FormatWindowTest, CustomSettingsOnlyTakeTheirExactNames)
{
    open();
    struct Case { const char16_t *name, *value, *offset, *combine; };
    // The cases build on one another in the same file. The third turns CombineNameAndCode off, so
    // the fourth expects it still empty; YearOffset stays 5 throughout, as no case names it
    // exactly.
    const Case cases[] = {
        {u"yearoffset", u"9", u"5", u"Y"},        // other letter case: nothing changes
        {u"Unknown", u"1", u"5", u"Y"},
        {u"CombineNameAndCode", u"no", u"5", u""},
        {u"", u"3", u"5", u""},                    // no name: the value is not used
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        choose(s(u"Bourse"));
        click(window->cmdEdit);
        type(window->txtCustomSettingName, s(c.name));
        type(window->txtCustomSettingValue, s(c.value));
        click(window->cmdSave);
        EXPECT_EQ(key(bourse(), u"YearOffset"), s(c.offset));
        EXPECT_EQ(key(bourse(), u"CombineNameAndCode"), s(c.combine));
    }
}

TEST_F(FormatWindowTest, ChosenAndTypedFilenameContainsAreSavedAsShown)
{
    open();
    choose(s(u"Bourse"));
    click(window->cmdEdit);
    window->cboFilenameContains->setFocus();
    // Opens the drop-down list from the keyboard before an entry is chosen.
    QTest::keyClick(window->cboFilenameContains, Qt::Key_Down, Qt::AltModifier);
    window->cboFilenameContains->setCurrentIndex(2);
    EXPECT_EQ(window->cboFilenameContains->currentText(), s(u"Code"));
    click(window->cmdSave);
    // A chosen entry is saved in the spelling of the list, here Code, whereas the field filled
    // from the file showed CODE.
    EXPECT_EQ(key(bourse(), u"FilenameContains"), s(u"Code"));

    click(window->cmdEdit);
    // The box is editable, so free text goes in through its line edit. It is trimmed, and its
    // lower case is kept.
    type(window->cboFilenameContains->lineEdit(), s(u" date "));
    click(window->cmdSave);
    EXPECT_EQ(key(bourse(), u"FilenameContains"), s(u"date"));
}

TEST_F(FormatWindowTest, MissingNameColumnsOrSeparatorStopTheSave)
{
    open();
    struct Case { const char16_t *name, *columns, *separator, *title; int field; };
    // The last number is the index of the field that must get the focus. In the last case all
    // three are empty, and only the name is reported: the checks stop at the first failure.
    const Case cases[] = {
        {u"   ", u"Date", u",", u"No Name", 0},
        {u"X", u" ", u",", u"No Columns", 1},
        {u"X", u"Date", u"   ", u"No Column Separator", 2},
        {u"", u"", u"", u"No Name", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.title).toStdString());
        choose(s(u"Bourse"));
        click(window->cmdEdit);
        type(window->txtName, s(c.name));
        type(window->txtColumns, s(c.columns));
        type(window->txtColumnSeparator, s(c.separator));
        // A script for each pass, so a message that does not come is reported under the trace of
        // its own case.
        ModalScript script;
        script.answer(QMessageBox::Ok);
        click(window->cmdSave);
        ASSERT_EQ(script.titles.size(), 1u);
        EXPECT_EQ(script.titles[0], s(c.title));
        QLineEdit *fields[] = {window->txtName, window->txtColumns, window->txtColumnSeparator};
        // Asks the window for its focus widget, which is known even if the window is not the
        // active one after the box has closed.
        EXPECT_EQ(window->focusWidget(), fields[c.field]);
        EXPECT_TRUE(window->isEditing());
        EXPECT_EQ(key(bourse(), u"Name"), s(u"Bourse"));
        EXPECT_TRUE(refreshes.empty());
        // The fields were changed, so Cancel asks. Yes is needed to get back to browsing, because
        // the list is disabled during an edit and the next pass has to click it.
        script.answer(QMessageBox::Yes);
        click(window->cmdCancel);
    }
}

TEST_F(FormatWindowTest, CreateNewShowsTheNoteAndSavesANewFile)
{
    // Undoes the silencing done in SetUp, so the note appears on the first click on Create New.
    SettingsStore::corvane().setValue(s(Dialog::kSection), s(Dialog::kEditFileFormat), s(u"False"));
    open();
    ModalScript script;
    QString noteTitle;
    // The note is handled by hand because its check box must be ticked before its button is
    // clicked; the title is kept for a check after the click returns.
    script.then([&](QWidget *note) {
        noteTitle = note->windowTitle();
        auto *box = note->findChild<QCheckBox *>();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_TRUE(box->isChecked());
        click(note->findChild<QPushButton *>());
    });
    click(window->cmdAdd);
    EXPECT_EQ(noteTitle, s(u"Updating File Format"));
    // The ticked box has been stored, so the note would not appear again.
    EXPECT_TRUE(Dialog::isSilenced(s(Dialog::kEditFileFormat)));
    EXPECT_TRUE(window->hasNewFormat());
    EXPECT_TRUE(window->isChanged());
    EXPECT_EQ(window->txtName->text(), s(u"New Format Name"));
    EXPECT_EQ(window->txtColumns->text(), QString());
    EXPECT_FALSE(window->chkAmountInCents->isChecked());

    type(window->txtName, s(u"Intraday"));
    type(window->txtColumns, s(u"Code,Date,Time,Close"));
    type(window->txtColumnSeparator, s(u"spaces"));
    click(window->cmdSave);
    EXPECT_FALSE(window->hasNewFormat());
    EXPECT_FALSE(window->isEditing());
    const QString file = f.env.programDir() + s(u"/DataFormats/Intraday.DEF");
    // The word spaces was typed in lower case and is saved in capitals, and the field shows the
    // saved form afterwards.
    EXPECT_EQ(key(file, u"Separator"), s(u"SPACES"));
    EXPECT_EQ(key(file, u"Columns"), s(u"Code,Date,Time,Close"));
    EXPECT_EQ(window->lstFileFormats->currentItem()->text(), s(u"Intraday"));
    // The new format takes the slot after the three that were loaded.
    EXPECT_EQ(window->lstFileFormats->currentItem()->data(Qt::UserRole).toInt(), 4);
    EXPECT_EQ(window->txtColumnSeparator->text(), s(u"SPACES"));
    EXPECT_EQ(refreshes.size(), 1u);
}

TEST_F(FormatWindowTest, NewFormatsAreNamedAfterTheFormatWithoutClashing)
{
    open();
    // The slash cannot be part of a file name and is dropped, so A/B goes to AB.DEF. The second
    // format of that name finds this file taken and gets a 2 appended. In the list both are called
    // A/B.
    for (const char16_t *expected : {u"AB.DEF", u"AB2.DEF"}) {
        SCOPED_TRACE(QString::fromUtf16(expected).toStdString());
        click(window->cmdAdd);
        type(window->txtName, s(u" A/B "));
        type(window->txtColumns, s(u"Date,Close"));
        type(window->txtColumnSeparator, s(u","));
        click(window->cmdSave);
        const QString file = f.env.programDir() + s(u"/DataFormats/") + QString::fromUtf16(expected);
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(key(file, u"Name"), s(u"A/B"));
        EXPECT_EQ(window->lstFileFormats->currentItem()->text(), s(u"A/B"));
    }
    // A renamed format keeps its file.
    click(window->cmdEdit);
    type(window->txtName, s(u"Renamed"));
    click(window->cmdSave);
    EXPECT_EQ(key(f.env.programDir() + s(u"/DataFormats/AB2.DEF"), u"Name"), s(u"Renamed"));
    // The three formats at the start plus the two created; the rename added none.
    EXPECT_EQ(window->formats().size(), 5);
}

TEST_F(FormatWindowTest, CancelAsksOnlyAfterChanges)
{
    open();
    choose(s(u"yahoo csv"));
    // Create New counts as changed at once: No keeps the edit, Yes drops the new format.
    ModalScript script;
    script.answer(QMessageBox::No);
    script.answer(QMessageBox::Yes);
    click(window->cmdAdd);
    click(window->cmdCancel);
    EXPECT_TRUE(window->isEditing());
    EXPECT_TRUE(window->hasNewFormat());
    click(window->cmdCancel);
    EXPECT_EQ(script.titles, (std::vector<QString>{s(u"Cancel Changes"), s(u"Cancel Changes")}));
    EXPECT_FALSE(window->isEditing());
    EXPECT_FALSE(window->hasNewFormat());
    // Dropping the new format brings back the one that was selected before Create New.
    EXPECT_EQ(window->txtName->text(), s(u"yahoo csv"));
    EXPECT_EQ(window->lstFileFormats->currentItem()->text(), s(u"yahoo csv"));

    // Edit and Cancel without typing: no question; typed changes are dropped after Yes.
    click(window->cmdEdit);
    // No answer is queued here, so a question at this point would leave its box open.
    click(window->cmdCancel);
    EXPECT_FALSE(window->isEditing());
    click(window->cmdEdit);
    type(window->txtDateFormat, s(u"dd.mm.yy"));
    // Answers can be added at any time while the script lives, as long as it is before the click.
    script.answer(QMessageBox::Yes);
    click(window->cmdCancel);
    EXPECT_EQ(window->txtDateFormat->text(), s(u"yyyy-mm-dd"));
    // Two questions from the new format and one from the typed change; the edit without typing
    // added none.
    EXPECT_EQ(script.titles.size(), 3u);
    EXPECT_TRUE(refreshes.empty());
}

TEST_F(FormatWindowTest, ClosingAsksOnlyWhileEditingWithChanges)
{
    open();
    // Browsing: the fields were filled by the window, yet closing never asks.
    EXPECT_TRUE(window->isChanged());
    EXPECT_TRUE(window->close());

    open();
    choose(s(u"Bourse"));
    click(window->cmdEdit);
    type(window->txtTimeFormat, s(u"hhmm"));
    ModalScript script;
    script.answer(QMessageBox::Cancel);
    // close() reports whether the window really closed, so Cancel has to make it return false.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(script.titles.back(), s(u"Save Changes"));

    // Yes with a failing check keeps the window open; Yes with a valid format saves and closes.
    type(window->txtName, QString());
    script.answer(QMessageBox::Yes);
    // One call of close() brings up two boxes: Yes answers the question about saving, then OK
    // answers the message about the missing name.
    script.answer(QMessageBox::Ok);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(script.titles.back(), s(u"No Name"));
    type(window->txtName, s(u"Bourse"));
    script.answer(QMessageBox::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(key(bourse(), u"TimeFormat"), s(u"hhmm"));

    // No closes and loses the edit.
    open();
    choose(s(u"Bourse"));
    click(window->cmdEdit);
    type(window->txtTimeFormat, s(u"hh"));
    script.answer(QMessageBox::No);
    // The Close button leads to the same question as closing the window itself.
    click(window->cmdClose);
    EXPECT_FALSE(window->isVisible());
    // Still the text saved by the previous window; the hh typed here is lost.
    EXPECT_EQ(key(bourse(), u"TimeFormat"), s(u"hhmm"));
}

TEST_F(FormatWindowTest, DeleteAsksWithTheNameAndReloads)
{
    open();
    choose(s(u"yahoo csv"));
    ModalScript script;
    script.answer(QMessageBox::No);
    // Lies in the subfolder Import, so this also shows that a format is deleted from where it was
    // found.
    const QString yahoo = f.env.programDir() + s(u"/DataFormats/Import/yahoo.DEF");
    click(window->cmdDelete);
    EXPECT_TRUE(QFile::exists(yahoo));
    EXPECT_EQ(script.titles[0], s(u"Delete File Format"));
    EXPECT_TRUE(script.texts[0].contains(s(u"yahoo csv")));

    script.answer(QMessageBox::Yes);
    click(window->cmdDelete);
    EXPECT_FALSE(QFile::exists(yahoo));
    // Deleting reloads the formats and numbers them anew: with yahoo csv gone, Bourse moves from
    // slot 3 to slot 2.
    EXPECT_EQ(listNames(window->lstFileFormats), QStringList({s(u"Bourse#2"), s(u"Corvane#1")}));
    EXPECT_EQ(window->lstFileFormats->currentRow(), 0);

    // After the last user format only the built-in one is left, and chosen.
    choose(s(u"Bourse"));
    script.answer(QMessageBox::Yes);
    click(window->cmdDelete);
    EXPECT_EQ(listNames(window->lstFileFormats), QStringList({s(u"Corvane#1")}));
    EXPECT_EQ(window->txtName->text(), s(u"Corvane"));
    // The button stays enabled for the built-in format too; the refusal comes as a message after
    // the click.
    EXPECT_TRUE(window->cmdEdit->isEnabled());
    // Each deletion tells the open windows the formats changed; the refused one does not.
    ASSERT_EQ(refreshes.size(), 2u);
    for (const auto &[message, source] : refreshes) {
        EXPECT_EQ(message, 8);
        EXPECT_EQ(source, window.get());
    }
}

TEST_F(FormatWindowTest, ErrorsGoToTheHandlerAndAnAbortedSaveKeepsTheEdit)
{
    open();
    choose(s(u"Bourse"));
    click(window->cmdEdit);
    // Overwritten by -1 before anything is saved; the large number gets its turn after the first
    // report.
    type(window->txtHeaderLines, s(u"99999999999"));
    type(window->txtDateFormat, s(u"ddmmyy"));

    // A negative count is outside what a definition file may hold.
    type(window->txtHeaderLines, s(u"-1"));
    // Decides what the error handler replies to the next error; the presenter also records each
    // error it was asked about.
    f.presenter.answers = {ErrorAction::Abort};
    click(window->cmdSave);
    EXPECT_EQ(f.presenter.asked, (std::vector<QString>{s(u"frmFileFormatSetup.SaveFormat#380@70")}));
    EXPECT_TRUE(window->isEditing());
    // Cleared so that the reports below count from the large number: it is entry 0 and then,
    // ignored, entry 1, the missing folder is entry 2 and the new format entry 3.
    f.presenter.asked.clear();
    // Larger than a 32-bit integer can hold (2147483647). It is reported at the same step as -1
    // but as a different error.
    type(window->txtHeaderLines, s(u"99999999999"));

    // Abort: nothing is stored or shown as stored; the user stays in the edit.
    f.presenter.answers = {ErrorAction::Abort};
    click(window->cmdSave);
    EXPECT_EQ(f.presenter.asked, (std::vector<QString>{s(u"frmFileFormatSetup.SaveFormat#6@70")}));
    EXPECT_TRUE(window->isEditing());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(key(bourse(), u"DateFormat"), QString());
    // The format in memory must keep its old value too, or the window would show a date format
    // that no file holds.
    EXPECT_EQ(window->formats()[2]->DateFormat(), QString());
    EXPECT_TRUE(refreshes.empty());

    // Ignore: the step is passed over and the rest is saved.
    f.presenter.answers = {ErrorAction::Ignore};
    click(window->cmdSave);
    EXPECT_FALSE(window->isEditing());
    EXPECT_EQ(key(bourse(), u"DateFormat"), s(u"ddmmyy"));
    // The header count was the step passed over, so it stays as it was, while the date format
    // after it is saved.
    EXPECT_EQ(key(bourse(), u"HeaderLine"), QString());

    // A definition file that cannot be written is reported; Abort keeps the edit.
    QDir(f.env.programDir() + s(u"/DataFormats")).removeRecursively();
    choose(s(u"Bourse"));
    click(window->cmdEdit);
    type(window->txtTimeFormat, s(u"hh"));
    f.presenter.answers = {ErrorAction::Abort};
    click(window->cmdSave);
    ASSERT_EQ(f.presenter.asked.size(), 3u);
    EXPECT_TRUE(f.presenter.asked[2].startsWith(s(u"frmFileFormatSetup.SaveFormat#76@160")))
        << f.presenter.asked[2].toStdString();
    EXPECT_TRUE(window->isEditing());
    // The write failed, so the format in memory keeps hh:mm and does not take the hh that is still
    // in the field.
    EXPECT_EQ(window->formats()[2]->TimeFormat(), s(u"hh:mm"));

    // A new format that cannot be stored is reported by the import control; the edit goes on.
    ModalScript script;
    script.answer(QMessageBox::Yes);
    click(window->cmdCancel);
    // A plain file now has the name of the folder, so no definition file can be created beneath
    // it.
    writeFile(f.env.programDir() + s(u"/DataFormats"), "not a folder");
    click(window->cmdAdd);
    // The name is left as prefilled, so with columns and separator typed all three checks pass and
    // the save gets as far as the file.
    type(window->txtColumns, s(u"Date,Close"));
    type(window->txtColumnSeparator, s(u","));
    f.presenter.answers = {ErrorAction::Abort};
    click(window->cmdSave);
    ASSERT_EQ(f.presenter.asked.size(), 4u);
    EXPECT_TRUE(f.presenter.asked[3].startsWith(s(u"ctlDataImport.SaveNewFormat#")))
        << f.presenter.asked[3].toStdString();
    EXPECT_TRUE(window->isEditing());
    EXPECT_TRUE(window->hasNewFormat());
    EXPECT_EQ(refreshes.size(), 1u);   // only the save past the ignored error
}

TEST_F(FormatWindowTest, EnterMovesOnAndFocusSelectsTheText)
{
    open();
    choose(s(u"Bourse"));
    click(window->cmdEdit);
    ASSERT_EQ(QApplication::focusWidget(), window->txtName);
    QTest::keyClick(window->txtName, Qt::Key_Return);
    // Lets anything the key press has posted run before the focus is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), window->txtColumns);
    EXPECT_EQ(window->txtColumns->selectedText(), s(u"Code,Date,Close"));
    // Moving the focus and selecting the text must not count as a change, or Cancel would ask
    // without reason.
    EXPECT_FALSE(window->isChanged());
    EXPECT_FALSE(window->grab().isNull());

    // The combo box and the check box pass Enter on too.
    window->cboFilenameContains->setFocus();
    // Sent to whatever holds the focus, in case the box hands it to an inner widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), window->txtColumnSeparator);
    // CODE differs from the list entry Code only in its letter case, and passing through with
    // Enter must not swap one for the other.
    EXPECT_EQ(window->cboFilenameContains->currentText(), s(u"CODE"));
    window->chkAmountInCents->setFocus();
    QTest::keyClick(window->chkAmountInCents, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), window->txtVolumeUnits);
    EXPECT_EQ(window->txtVolumeUnits->selectedText(), s(u"100"));
    EXPECT_FALSE(window->isChanged());

    // F1 lists the column tokens.
    QTest::keyClick(window->txtColumns, Qt::Key_F1);
    EXPECT_TRUE(QToolTip::text().contains(s(u"DateAndTime"))) << QToolTip::text().toStdString();
}

TEST_F(FormatWindowTest, TextsComeFromTheLanguageTable)
{
    // Loaded before open(), so the texts are in place when the window is built. The first two rows
    // are the heading and the language code; each later row gives a text number and its
    // translation.
    ASSERT_TRUE(f.loadTable({{s(u"ID"), s(u"English")}, {QString(), s(u"0409")},
                             {s(u"1247"), s(u"Dateiformate")},
                             {s(u"1278"), s(u"Kürzel")},
                             {s(u"1294"), s(u"Format [!Name] löschen?")}}));
    open();
    EXPECT_EQ(window->windowTitle(), s(u"Dateiformate"));
    EXPECT_EQ(window->cboFilenameContains->itemText(2), s(u"Kürzel"));
    // The table has no row for this text, so the English one stays.
    EXPECT_EQ(window->cmdEdit->text(), s(u"&Edit"));
    choose(s(u"Bourse"));
    ModalScript script;
    script.answer(QMessageBox::No);
    click(window->cmdDelete);
    // The placeholder [!Name] in the translated question is replaced by the name of the chosen
    // format.
    EXPECT_EQ(script.texts, (std::vector<QString>{s(u"Format Bourse löschen?")}));

    // A translated item is saved as shown.
    click(window->cmdEdit);
    window->cboFilenameContains->setCurrentIndex(2);
    click(window->cmdSave);
    // The text shown is what goes into the file, so the translated word is stored and not Code.
    EXPECT_EQ(key(bourse(), u"FilenameContains"), s(u"Kürzel"));
}

} // namespace
