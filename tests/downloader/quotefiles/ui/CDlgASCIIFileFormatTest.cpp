#include "downloader/quotefiles/ui/CDlgASCIIFileFormat.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/ui/CDlgASCIIFormatTemplates.h"
#include "downloader/quotefiles/ui/CDlgMS2ASCII.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers the editor's questions and records its messages; files dialogs answer with a set path.
class FormatEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text,
                                            QMessageBox::StandardButtons) {
            messages.append(text);
            return answer;
        });
        UiPrompts::SetFileHandler([this](QWidget *, const QString &, const QString &, const QString &, bool) {
            return chosenFile;
        });
    }
    void TearDown() override
    {
        UiPrompts::SetMessageHandler({});
        UiPrompts::SetFileHandler({});
    }

    QString path(const char *name) const { return env.path() + u'/' + QString::fromLatin1(name); }

    // A format file written by the format class itself, with the given template and decimal sign.
    QString writeFormat(const char *name, const QString &nameTemplate, const QString &comma = QStringLiteral("."))
    {
        CTextFormat format;
        format.SetDefaults();
        format.m_strFileName = nameTemplate;
        format.m_strComma = comma;
        const QString file = path(name);
        EXPECT_TRUE(format.Save(file));
        return file;
    }

    static QStringList fileLines(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(text.endsWith(u"\r\n"));
        text.chop(2);
        return text.split(u"\r\n"_qs);
    }

    // Types a text over the edit's contents, as a user does.
    static void type(QLineEdit *edit, const char *text)
    {
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }

    static QPushButton *button(const QWidget &dialog, const char *caption)
    {
        for (QPushButton *candidate : dialog.findChildren<QPushButton *>()) {
            if (candidate->text() == QString::fromLatin1(caption))
                return candidate;
        }
        ADD_FAILURE() << caption;
        return nullptr;
    }

    // The format file chosen in the conversion window through its Browse button.
    void chooseFormatFile(CDlgMS2ASCII &opener, const QString &file)
    {
        chosenFile = file;
        ASSERT_TRUE(userClick(&opener, u"Br&owse"_qs));
        ASSERT_EQ(opener.field(u"format"_qs)->text(), file);
    }

    // The format window as the user opens it from the conversion window: the action works the
    // window and ends it, and the conversion window keeps the file the window ends on.
    void inFormatWindow(CDlgMS2ASCII &opener, const std::function<void(CDlgASCIIFileFormat *)> &action)
    {
        bool opened = false;
        whenModalOf<CDlgASCIIFileFormat>([&](CDlgASCIIFileFormat *window) {
            opened = true;
            action(window);
            // A window the action could not end fails the test rather than leaving it waiting.
            if (window->isVisible()) {
                ADD_FAILURE() << "the format window stayed open";
                window->reject();
            }
        });
        ASSERT_TRUE(userClick(&opener, u"De&fine custom ASCII file format"_qs));
        ASSERT_TRUE(opened);
    }

    TestEnvironment env;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QString chosenFile;
};

// With neither a format file nor settings, the window shows the format a download writes
// without a format file; OK with no change writes that file as shown, and asks nothing.
TEST_F(FormatEditorTest, MissingFileShowsTheDownloadsDefaultsAndOkWritesThem)
{
    CDlgASCIIFileFormat dialog(path("missing.cfg"));
    dialog.show();
    EXPECT_EQ(messages, QStringList{u"Failed to load the config file!"_qs});
    EXPECT_EQ(dialog.combo(u"m_strDateFormat"_qs)->currentText(), u"YYYYMMDD"_qs);
    EXPECT_EQ(dialog.edit(u"m_strNumberDigits"_qs)->text(), u"2"_qs);
    EXPECT_EQ(dialog.edit(u"m_strCustomText"_qs)->text(), u"enter your text here"_qs);
    EXPECT_TRUE(dialog.delimiter(1)->isChecked());
    EXPECT_EQ(dialog.edit(u"m_strSpaces"_qs)->text(), u"1"_qs);
    EXPECT_TRUE(dialog.edit(u"m_strSpaces"_qs)->isEnabled());
    EXPECT_FALSE(dialog.combo(u"m_strChars"_qs)->isEnabled());
    EXPECT_FALSE(dialog.edit(u"m_strTime"_qs)->isEnabled());
    EXPECT_TRUE(dialog.fileMode(0)->isChecked());
    EXPECT_FALSE(dialog.IsModified());
    EXPECT_FALSE(dialog.saveButton()->isEnabled());

    messages.clear();
    EXPECT_TRUE(userClick(&dialog, u"&OK"_qs));
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(messages, QStringList());
    CTextFormat written, download;
    ASSERT_TRUE(written.Load(path("missing.cfg")));
    download.SetDefaults();
    const auto shape = [](const CTextFormat &f) {
        return QStringList{f.m_strFileName, f.m_strDate, f.m_strOpen, f.m_strHigh, f.m_strLow, f.m_strClose,
                           f.m_strVolume, f.m_strDateFormat, f.GetSeparator(), QString::number(f.m_bTime),
                           QString::number(f.m_bName), QString::number(f.m_bSymbol), QString::number(f.m_bWriteDigits),
                           f.m_strNumberDigits, f.m_strStartLine, f.m_strEndLine, QString::number(f.m_bCustomText)};
    };
    EXPECT_EQ(shape(written), shape(download));

    // A file that cannot be made keeps the window open and says so.
    CDlgASCIIFileFormat blocked(path("no folder/missing.cfg"));
    blocked.show();
    messages.clear();
    EXPECT_TRUE(userClick(&blocked, u"&OK"_qs));
    EXPECT_TRUE(blocked.isVisible());
    EXPECT_EQ(messages, (QStringList{u"Failed to create config file!"_qs}));
}

TEST_F(FormatEditorTest, LoadingDerivesTheFileNameState)
{
    struct Case { const char *nameTemplate; int mode; bool symbol, name, date; const char *custom, *extension; };
    // The date of a day's file is no date of the per-security options.
    const Case cases[] = {
        {"<SYMBOL>.txt", 0, true, false, false, "", ".txt"},
        {"<NAME>_<SYMBOL>_<DATE>.csv", 0, true, true, true, "", ".csv"},
        {"quotes.prn", 2, false, false, false, "quotes.prn", ".prn"},
        {"<DATE>.txt", 1, false, false, false, "", ".txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nameTemplate);
        const QString file = writeFormat("f.cfg", QString::fromLatin1(c.nameTemplate), QStringLiteral(","));
        CDlgASCIIFileFormat dialog(file);
        dialog.show();
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_TRUE(dialog.fileMode(c.mode)->isChecked());
        if (c.mode == 0) {
            EXPECT_EQ(dialog.check(u"m_bFileSymbol"_qs)->isChecked(), c.symbol);
            EXPECT_EQ(dialog.check(u"m_bFileName"_qs)->isChecked(), c.name);
        }
        EXPECT_EQ(dialog.check(u"m_bDate2"_qs)->isChecked(), c.date);
        if (c.mode == 2) {
            EXPECT_EQ(dialog.edit(u"m_strCustomFileName"_qs)->text(), QString::fromLatin1(c.custom));
        }
        EXPECT_EQ(dialog.edit(u"m_strFileExtension"_qs)->text(), QString::fromLatin1(c.extension));
        EXPECT_EQ(dialog.combo(u"m_strComma"_qs)->currentText(), u","_qs);
        EXPECT_EQ(dialog.edit(u"m_strCustomFileName"_qs)->isEnabled(), c.mode == 2);
        EXPECT_FALSE(dialog.IsModified());
    }
}

TEST_F(FormatEditorTest, SavingBuildsTheTemplateAndWritesFortyTwoLines)
{
    const QString file = writeFormat("f.cfg", u"<SYMBOL>.txt"_qs);
    CDlgASCIIFileFormat dialog(file);
    dialog.show();
    dialog.check(u"m_bFileName"_qs)->click();
    EXPECT_TRUE(dialog.IsModified());
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    type(dialog.edit(u"m_strFileExtension"_qs), "txt");
    type(dialog.edit(u"m_strStartLine"_qs), "Date,Close");

    const QString target = path("saved.cfg");
    ASSERT_TRUE(dialog.SaveFile(target));
    EXPECT_EQ(messages, QStringList{u"File format saved successfully!"_qs});
    EXPECT_FALSE(dialog.IsModified());
    const QStringList lines = fileLines(target);
    ASSERT_EQ(lines.size(), 42);
    EXPECT_EQ(lines.at(23), u"<NAME>_<SYMBOL>.txt"_qs);
    EXPECT_EQ(lines.at(28), u"Date,Close"_qs);
    EXPECT_EQ(lines.at(7), QString());
    EXPECT_EQ(lines.at(15), QString());
    EXPECT_EQ(lines.at(31), u"."_qs);

    // Mode 1 with the list name.
    messages.clear();
    dialog.fileMode(1)->click();
    userCheck(dialog.check(u"m_bSymbolListName"_qs), true);
    ASSERT_TRUE(dialog.SaveFile(target));
    EXPECT_EQ(fileLines(target).at(23), u"<DLLIST>_<DATE>.txt"_qs);
}

TEST_F(FormatEditorTest, RefusesBadInputAndWritesNothing)
{
    const QString file = writeFormat("f.cfg", u"<SYMBOL>.txt"_qs);
    struct Case { std::function<void(CDlgASCIIFileFormat &)> change; const char *message; };
    const Case cases[] = {
        {[](CDlgASCIIFileFormat &d) { type(d.edit(u"m_strDate"_qs), "11"); },
         "The column number must be between 1 and 10!"},
        {[](CDlgASCIIFileFormat &d) { type(d.edit(u"m_strOpen"_qs), "x"); },
         "The column number must be between 1 and 10!"},
        {[](CDlgASCIIFileFormat &d) { d.check(u"m_bFileSymbol"_qs)->click(); },
         "Please select if you want to use the symbol and/or the name as ASCII file name!"},
        {[](CDlgASCIIFileFormat &d) { type(d.edit(u"m_strFileExtension"_qs), ""); },
         "Enter a file extension!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        messages.clear();
        CDlgASCIIFileFormat dialog(file);
        dialog.show();
        c.change(dialog);
        EXPECT_FALSE(dialog.SaveFile(path("refused.cfg")));
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_FALSE(QFile::exists(path("refused.cfg")));
    }
    // A column that is switched off is not checked.
    messages.clear();
    CDlgASCIIFileFormat dialog(file);
    dialog.show();
    dialog.check(u"m_bOpen"_qs)->click();
    type(dialog.edit(u"m_strOpen"_qs), "99");
    EXPECT_TRUE(dialog.SaveFile(path("ok.cfg")));
}

TEST_F(FormatEditorTest, PresetsReplaceColumnsFormatsAndExtension)
{
    const QString file = writeFormat("f.cfg", u"<SYMBOL>.txt"_qs);
    CDlgASCIIFileFormat dialog(file);
    dialog.show();
    dialog.check(u"m_bEnclose"_qs)->click();

    QTimer::singleShot(0, &dialog, [] {
        auto *list = qobject_cast<CDlgASCIIFormatTemplates *>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        const auto items = list->list()->findItems(u"Wealth-Lab"_qs, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        list->list()->setCurrentItem(items.first());
        list->accept();
    });
    QTest::mouseClick(button(dialog, "Load &Template"), Qt::LeftButton);

    const CTextFormat &format = dialog.m_format;
    EXPECT_EQ(format.m_strFileName, u"<SYMBOL>.csv"_qs);
    EXPECT_EQ(dialog.edit(u"m_strFileExtension"_qs)->text(), u".csv"_qs);
    EXPECT_TRUE(dialog.delimiter(0)->isChecked());
    EXPECT_EQ(dialog.edit(u"m_strUnAdClose"_qs)->text(), u"7"_qs);
    EXPECT_EQ(dialog.edit(u"m_strDividend"_qs)->text(), u"8"_qs);
    EXPECT_EQ(dialog.edit(u"m_strSplit"_qs)->text(), u"9"_qs);
    EXPECT_TRUE(dialog.check(u"m_bSplit"_qs)->isChecked());
    EXPECT_EQ(dialog.edit(u"m_strNumberDigits"_qs)->text(), u"5"_qs);
    EXPECT_FALSE(dialog.check(u"m_bTime"_qs)->isChecked());
    EXPECT_EQ(dialog.edit(u"m_strTime"_qs)->text(), QString());
    EXPECT_TRUE(dialog.check(u"m_bEnclose"_qs)->isChecked());   // left as it was
    EXPECT_TRUE(dialog.IsModified());

    // A template without "." becomes the dot and the extension; Wiso's start line keeps its \L.
    dialog.ApplyPreset(u"Wiso"_qs);
    EXPECT_EQ(dialog.m_format.m_strStartLine, u"VERSION;1;2\\LKurse"_qs);
    EXPECT_EQ(dialog.m_format.m_strEndLine, u"ENDE"_qs);
    EXPECT_EQ(dialog.m_format.m_strVolume, u"4"_qs);
    EXPECT_EQ(dialog.m_format.m_strChars, u";"_qs);
    dialog.m_format.m_strFileName = u"quotes"_qs;
    dialog.ApplyPreset(u"Wealth-Lab"_qs);
    EXPECT_EQ(dialog.m_format.m_strFileName, u".csv"_qs);
}

TEST_F(FormatEditorTest, PresetListNeedsAChoice)
{
    CDlgASCIIFormatTemplates list;
    list.show();
    QStringList names;
    for (int row = 0; row < list.list()->count(); ++row)
        names.append(list.list()->item(row)->text());
    EXPECT_EQ(names, QStringList({u"Advanced Get 7.x"_qs, u"EWA 3"_qs, u"EWA II/Win Waves32"_qs, u"FCharts SE"_qs,
                                  u"MetaStock Downloader"_qs, u"MS Excel"_qs, u"Neuroshell Day Trader"_qs,
                                  u"Sierra Chart EOD"_qs, u"Sierra Chart Intraday"_qs, u"Supercharts 4"_qs,
                                  u"Tradestation 2000i"_qs, u"Tradestation 4"_qs, u"Wealth-Lab"_qs, u"Wiso"_qs}));
    list.accept();
    EXPECT_EQ(messages, QStringList{u"Please select a file format!"_qs});
    EXPECT_TRUE(list.isVisible());
    QListWidgetItem *wiso = list.list()->item(13);
    const QPoint centre = list.list()->visualItemRect(wiso).center();
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list.list()->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(list.result(), int(QDialog::Accepted));
    EXPECT_EQ(list.m_strSelected, u"Wiso"_qs);
}

TEST_F(FormatEditorTest, CancelledPresetListStillSwitchesOffTheAdjustmentColumns)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_bSplit = 1;
    format.m_strSplit = QStringLiteral("8");
    const QString file = path("f.cfg");
    ASSERT_TRUE(format.Save(file));
    CDlgASCIIFileFormat dialog(file);
    dialog.show();
    EXPECT_TRUE(dialog.check(u"m_bSplit"_qs)->isChecked());
    QTimer::singleShot(0, &dialog, [] {
        auto *list = qobject_cast<CDlgASCIIFormatTemplates *>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        list->reject();
    });
    QTest::mouseClick(button(dialog, "Load &Template"), Qt::LeftButton);
    EXPECT_FALSE(dialog.check(u"m_bSplit"_qs)->isChecked());
    EXPECT_TRUE(dialog.IsModified());
}

TEST_F(FormatEditorTest, SaveConfigurationNamesTheFileInLowerCaseOnceAndWritesTheSettings)
{
    const QString file = writeFormat("f.cfg", u"<SYMBOL>.txt"_qs);
    // The folder keeps its capitals: only the file's own name is lower-cased.
    const QString folder = path("My Formats");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *typed : {"MyFormat", "MyFormat.CFG"}) {
        SCOPED_TRACE(typed);
        CDlgASCIIFileFormat dialog(file);
        dialog.show();
        type(dialog.edit(u"m_strStartLine"_qs), "x");
        chosenFile = folder + u'/' + QString::fromLatin1(typed);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.FormatPath(), folder + u"/myformat.cfg"_qs);
        EXPECT_TRUE(QFile::exists(folder + u"/myformat.cfg"_qs));
        EXPECT_EQ(TickhaulProfile::GetProfileString(u"Conversion"_qs, u"m_strStartLine"_qs), u"x"_qs);
        QFile::remove(folder + u"/myformat.cfg"_qs);
    }
}

// A file name several securities share (one file a day, one per list, one fixed name) whose
// lines hold neither the symbol nor the name is warned of when saved; with the symbol, or with a
// file for each security, it is not.
TEST_F(FormatEditorTest, ASharedFileNameWhoseLinesDoNotSayWhoseTheyAreIsWarnedOf)
{
    const QString file = writeFormat("f.cfg", u"<SYMBOL>.txt"_qs);
    CDlgASCIIFileFormat dialog(file);
    dialog.show();
    const auto save = [&] {
        messages.clear();
        chosenFile = path("saved.cfg");
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        return messages.filter(u"will not say whose they are"_qs).size();
    };
    type(dialog.edit(u"m_strStartLine"_qs), "x");
    EXPECT_EQ(save(), 0);
    dialog.fileMode(1)->click();
    EXPECT_EQ(save(), 1);
    // A file for each day keeps the list name, as the window's settings have it by default.
    EXPECT_EQ(fileLines(path("saved.cfg")).at(23), u"<DLLIST>_<DATE>.txt"_qs);
    dialog.check(u"m_bSymbol"_qs)->click();
    type(dialog.edit(u"m_strSymbol"_qs), "7");
    EXPECT_EQ(save(), 0);
}

TEST_F(FormatEditorTest, OkAsksToSaveChanges)
{
    const QString file = writeFormat("f.cfg", u"<SYMBOL>.txt"_qs);
    {
        // No: the dialog ends with Cancel but the settings mirror is written.
        CDlgASCIIFileFormat dialog(file);
        dialog.show();
        type(dialog.edit(u"m_strClose"_qs), "7");
        answer = QMessageBox::No;
        QTest::mouseClick(button(dialog, "&OK"), Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{u"Do you want to save your changes?"_qs});
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(TickhaulProfile::GetProfileString(u"Conversion"_qs, u"m_strClose"_qs), u"7"_qs);
        EXPECT_EQ(TickhaulProfile::GetProfileString(u"Conversion"_qs, u"m_strFileExtension"_qs), u"txt"_qs);
    }
    {
        // Cancel keeps it open; Yes saves to the format file and ends with OK.
        messages.clear();
        CDlgASCIIFileFormat dialog(file);
        dialog.show();
        type(dialog.edit(u"m_strClose"_qs), "8");
        answer = QMessageBox::Cancel;
        QTest::mouseClick(button(dialog, "&OK"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        answer = QMessageBox::Yes;
        QTest::mouseClick(button(dialog, "&OK"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        EXPECT_EQ(fileLines(file).at(5), u"8"_qs);
    }
}

// Each file-name option and typed name, chosen in the window and kept with OK, is what the
// format file holds and what the window shows when opened again. Every choice starts from a file
// of another layout.
TEST_F(FormatEditorTest, EveryFileNameChoiceLastsThroughOkAndOpeningAgain)
{
    struct Choice
    {
        int layout;
        bool symbol, name, date, listName, interval;
        QString typed, extension, nameTemplate;
    };
    const Choice choices[] = {
        {0, true, false, false, true, false, {}, u"txt"_qs, u"<SYMBOL>.txt"_qs},
        {0, false, true, false, true, false, {}, u"txt"_qs, u"<NAME>.txt"_qs},
        {0, true, true, true, true, false, {}, u"csv"_qs, u"<NAME>_<SYMBOL>_<DATE>.csv"_qs},
        {0, true, false, false, true, true, {}, u".prn"_qs, u"<SYMBOL>_<INTERVAL>.prn"_qs},
        {1, true, false, false, true, false, {}, u"txt"_qs, u"<DLLIST>_<DATE>.txt"_qs},
        {1, true, false, false, false, true, {}, u"txt"_qs, u"<DATE>_<INTERVAL>.txt"_qs},
        {2, true, false, false, true, false, u"<DLLIST>.txt"_qs, {}, u"<DLLIST>.txt"_qs},
        {2, true, false, false, true, false, u"ALL.TXT"_qs, {}, u"ALL.TXT"_qs},
        {2, true, false, false, true, false, u"<SYMBOL>-<DATE>.csv"_qs, {}, u"<SYMBOL>-<DATE>.csv"_qs},
        {2, true, false, false, true, false, u"<DATE>_<DLLIST>"_qs, {}, u"<DATE>_<DLLIST>.csv"_qs},
        {2, true, false, false, true, false, u"all"_qs, u"txt"_qs, u"all.txt"_qs},
        {2, true, false, false, true, false, u"Τιμές όλων 股票.txt"_qs, {}, u"Τιμές όλων 股票.txt"_qs},
    };
    for (const Choice &c : choices) {
        SCOPED_TRACE(c.nameTemplate.toStdString());
        const QString file = writeFormat("choice.cfg", c.layout == 0 ? u"<DLLIST>_<DATE>.txt"_qs : u"<NAME>.csv"_qs);
        {
            // Lines that hold the symbol, so that a shared name is saved without a warning.
            CTextFormat format;
            ASSERT_TRUE(format.Load(file));
            format.m_bSymbol = 1;
            format.m_strSymbol = u"7"_qs;
            ASSERT_TRUE(format.Save(file));
        }
        CDlgMS2ASCII opener;
        opener.show();
        chooseFormatFile(opener, file);
        messages.clear();
        answer = QMessageBox::Yes;
        inFormatWindow(opener, [&](CDlgASCIIFileFormat *window) {
            userClick(window->fileMode(c.layout));
            if (c.layout == 0) {
                userCheck(window->check(u"m_bFileSymbol"_qs), c.symbol);
                userCheck(window->check(u"m_bFileName"_qs), c.name);
                userCheck(window->check(u"m_bDate2"_qs), c.date);
            } else if (c.layout == 1) {
                userCheck(window->check(u"m_bSymbolListName"_qs), c.listName);
            }
            if (c.layout == 2) {
                userRetype(window->edit(u"m_strCustomFileName"_qs), c.typed);
                // A typed name without an extension takes the one the field shows.
                EXPECT_EQ(window->edit(u"m_strFileExtension"_qs)->isEnabled(), !c.typed.contains(u'.'));
                if (!c.extension.isEmpty())
                    userRetype(window->edit(u"m_strFileExtension"_qs), c.extension);
            } else {
                userCheck(window->check(u"m_bAddInterval"_qs), c.interval);
                userRetype(window->edit(u"m_strFileExtension"_qs), c.extension);
            }
            EXPECT_TRUE(userClick(window, u"&OK"_qs));
            EXPECT_FALSE(window->isVisible());
        });
        EXPECT_EQ(messages, (QStringList{u"Do you want to save your changes?"_qs, u"File format saved successfully!"_qs}));
        EXPECT_EQ(opener.field(u"format"_qs)->text(), file);
        CTextFormat saved;
        ASSERT_TRUE(saved.Load(file));
        EXPECT_EQ(saved.m_strFileName, c.nameTemplate);

        messages.clear();
        inFormatWindow(opener, [&](CDlgASCIIFileFormat *window) {
            for (int layout = 0; layout < 3; ++layout)
                EXPECT_EQ(window->fileMode(layout)->isChecked(), layout == c.layout) << layout;
            if (c.layout == 0) {
                EXPECT_EQ(window->check(u"m_bFileSymbol"_qs)->isChecked(), c.symbol);
                EXPECT_EQ(window->check(u"m_bFileName"_qs)->isChecked(), c.name);
                EXPECT_EQ(window->check(u"m_bDate2"_qs)->isChecked(), c.date);
            } else if (c.layout == 1) {
                EXPECT_EQ(window->check(u"m_bSymbolListName"_qs)->isChecked(), c.listName);
            }
            if (c.layout == 2) {
                EXPECT_EQ(window->edit(u"m_strCustomFileName"_qs)->text(), c.nameTemplate);
            } else {
                EXPECT_EQ(window->check(u"m_bAddInterval"_qs)->isChecked(), c.interval);
                EXPECT_EQ(window->edit(u"m_strFileExtension"_qs)->text(), u'.' + QString(c.extension).remove(u'.'));
            }
            // Nothing was changed, so OK asks nothing and the file stays as it is.
            EXPECT_TRUE(userClick(window, u"&OK"_qs));
        });
        EXPECT_EQ(messages, QStringList());
        ASSERT_TRUE(saved.Load(file));
        EXPECT_EQ(saved.m_strFileName, c.nameTemplate);
    }
}

// Switching layout brings none of the other layout's parts into the name; a typed name is
// needed; and a layout chosen after a typed name is the one kept.
TEST_F(FormatEditorTest, SwitchingLayoutsKeepsOnlyWhatTheChosenLayoutShows)
{
    const QString file = writeFormat("switch.cfg", u"<DLLIST>_<DATE>.txt"_qs);
    CDlgMS2ASCII opener;
    opener.show();
    chooseFormatFile(opener, file);
    answer = QMessageBox::Yes;
    const auto storedName = [&file] {
        CTextFormat saved;
        EXPECT_TRUE(saved.Load(file));
        return saved.m_strFileName;
    };

    // From a file for each day to a file for each security: no date comes along.
    inFormatWindow(opener, [&](CDlgASCIIFileFormat *window) {
        userClick(window->fileMode(0));
        EXPECT_FALSE(window->check(u"m_bDate2"_qs)->isChecked());
        EXPECT_TRUE(userClick(window, u"&OK"_qs));
    });
    EXPECT_EQ(storedName(), u"<SYMBOL>.txt"_qs);

    // A typed name left empty cannot be kept: the window says so and stays open, the file as it
    // was; the interval, which a typed name does not take, cannot be chosen. The typed name holds
    // its own extension, whatever the extension field of the other layouts was left with.
    messages.clear();
    inFormatWindow(opener, [&](CDlgASCIIFileFormat *window) {
        userRetype(window->edit(u"m_strFileExtension"_qs), QString());
        userClick(window->fileMode(2));
        EXPECT_TRUE(window->edit(u"m_strCustomFileName"_qs)->text().isEmpty());
        EXPECT_FALSE(window->check(u"m_bAddInterval"_qs)->isEnabled());
        EXPECT_TRUE(userClick(window, u"&OK"_qs));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(messages, (QStringList{u"Do you want to save your changes?"_qs, u"Enter a file name!"_qs,
                                         u"Failed to store the file!"_qs}));
        EXPECT_EQ(storedName(), u"<SYMBOL>.txt"_qs);
        userType(window->edit(u"m_strCustomFileName"_qs), u"<DLLIST>.txt");
        EXPECT_TRUE(userClick(window, u"&OK"_qs));
        EXPECT_FALSE(window->isVisible());
    });
    EXPECT_EQ(storedName(), u"<DLLIST>.txt"_qs);

    // The typed name opens as typed; choosing a file for each day then is what is kept.
    inFormatWindow(opener, [&](CDlgASCIIFileFormat *window) {
        EXPECT_TRUE(window->fileMode(2)->isChecked());
        userClick(window->fileMode(1));
        EXPECT_TRUE(userClick(window, u"&OK"_qs));
    });
    EXPECT_EQ(storedName(), u"<DLLIST>_<DATE>.txt"_qs);
}

// A preset gives a typed name its extension, as it gives the options theirs.
TEST_F(FormatEditorTest, APresetGivesATypedNameItsExtension)
{
    const QString file = writeFormat("typed.cfg", u"ALL.TXT"_qs);
    CDlgMS2ASCII opener;
    opener.show();
    chooseFormatFile(opener, file);
    answer = QMessageBox::Yes;
    inFormatWindow(opener, [&](CDlgASCIIFileFormat *window) {
        whenModalOf<CDlgASCIIFormatTemplates>([](CDlgASCIIFormatTemplates *list) {
            const auto items = list->list()->findItems(u"Wealth-Lab"_qs, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            list->list()->scrollToItem(items.first());
            const QPoint centre = list->list()->visualItemRect(items.first()).center();
            QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(list->list()->viewport(), Qt::LeftButton, {}, centre);
        });
        EXPECT_TRUE(userClick(window, u"Load &Template"_qs));
        EXPECT_EQ(window->edit(u"m_strCustomFileName"_qs)->text(), u"ALL.csv"_qs);
        EXPECT_TRUE(userClick(window, u"&OK"_qs));
    });
    CTextFormat saved;
    ASSERT_TRUE(saved.Load(file));
    EXPECT_EQ(saved.m_strFileName, u"ALL.csv"_qs);
    EXPECT_EQ(saved.m_strStartLine, QString::fromLatin1("Date\tOpen\tHigh\tLow\tClose\tVolume\tUnadjClose\tDividend\tSplit"));
}

} // namespace
