#include "downloader/quotefiles/ui/CDlgASCIIFileFormat.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/ui/CDlgASCIIFormatTemplates.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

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

    TestEnvironment env;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QString chosenFile;
};

TEST_F(FormatEditorTest, MissingFileShowsTheSettingsDefaults)
{
    CDlgASCIIFileFormat dialog(path("missing.cfg"));
    dialog.show();
    EXPECT_EQ(messages, QStringList{u"Failed to load the config file!"_qs});
    EXPECT_EQ(dialog.combo(u"m_strDateFormat"_qs)->currentText(), u"MM-DD-YYYY"_qs);
    EXPECT_EQ(dialog.edit(u"m_strNumberDigits"_qs)->text(), u"4"_qs);
    EXPECT_EQ(dialog.edit(u"m_strCustomText"_qs)->text(), u"enter your text here"_qs);
    EXPECT_TRUE(dialog.delimiter(2)->isChecked());
    EXPECT_TRUE(dialog.combo(u"m_strChars"_qs)->isEnabled());
    EXPECT_FALSE(dialog.edit(u"m_strSpaces"_qs)->isEnabled());
    EXPECT_FALSE(dialog.edit(u"m_strTime"_qs)->isEnabled());
    EXPECT_FALSE(dialog.IsModified());
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
}

TEST_F(FormatEditorTest, LoadingDerivesTheFileNameState)
{
    struct Case { const char *nameTemplate; int mode; bool symbol, name, date; const char *custom, *extension; };
    const Case cases[] = {
        {"<SYMBOL>.txt", 0, true, false, false, "", ".txt"},
        {"<NAME>_<SYMBOL>_<DATE>.csv", 0, true, true, true, "", ".csv"},
        {"quotes.prn", 2, false, false, false, "quotes.prn", ".prn"},
        {"<DATE>.txt", 1, false, false, true, "", ".txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nameTemplate);
        const QString file = writeFormat("f.cfg", QString::fromLatin1(c.nameTemplate), QStringLiteral(","));
        CDlgASCIIFileFormat dialog(file);
        dialog.show();
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(dialog.m_iFileMode, c.mode);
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
    dialog.check(u"m_bSymbolListName"_qs)->click();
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
    EXPECT_EQ(fileLines(path("saved.cfg")).at(23), u"<DATE>.txt"_qs);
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

} // namespace
