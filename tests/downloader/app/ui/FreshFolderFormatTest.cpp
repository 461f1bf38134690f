#include "downloader/app/CSymbolList.h"
#include "downloader/app/ui/CDlgDownloadOptions.h"
#include "downloader/app/ui/CDlgOptions.h"
#include "downloader/app/ui/CDlgPortfolio.h"
#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ui/CDlgDownloadErrors.h"
#include "downloader/quotefiles/ui/CDlgASCIIFileFormat.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/downloader/app/ui/SharedTextFiles.h"
#include "tests/downloader/app/ui/UnattendedTickhaul.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/HangWatchdog.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// File-local names in a namespace of their own: the folder's tests compile in batches.
namespace FreshFolderCases {

// The securities of the one list, with prices of their own on each of two days.
struct Security
{
    QString name;
    QString symbol;
};
const Security securities[] = {{u"Bank of America"_qs, u"BAC"_qs}, {u"Bank of Montreal"_qs, u"BMO"_qs}};
const QDate days[] = {QDate(2010, 5, 10), QDate(2010, 5, 11)};
const QString ListName = u"Banks"_qs;

double closeOf(int security, int day)
{
    return 10 * (security + 1) + day + 0.5;
}

// An answer of the history server: newest day first.
QByteArray historyOf(const QString &symbol)
{
    int security = -1;
    for (int s = 0; s < int(std::size(securities)); ++s) {
        if (securities[s].symbol == symbol)
            security = s;
    }
    if (security < 0)
        return {};
    QByteArray answer = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    for (int d = int(std::size(days)) - 1; d >= 0; --d) {
        const double close = closeOf(security, d);
        answer += days[d].toString(u"yyyy-MM-dd"_qs).toLatin1() + ',' + QByteArray::number(close - 0.5, 'f', 2) + ','
                  + QByteArray::number(close + 1, 'f', 2) + ',' + QByteArray::number(close - 1, 'f', 2) + ','
                  + QByteArray::number(close, 'f', 2) + ',' + QByteArray::number(1000 * (security + 1) + d) + ','
                  + QByteArray::number(close, 'f', 2) + '\n';
    }
    return answer;
}

// The options of "Ascii file name" a user can take: the layout's option button, its check boxes,
// and a name typed for all securities.
struct FileNameOption
{
    const char *name;
    int mode;   // 0 each security, 1 each day, 2 all securities
    bool symbol, securityName, date, listName, interval;
    const char *typed;
};
const FileNameOption fileNameOptions[] = {
    {"each security by symbol", 0, true, false, false, false, false, ""},
    {"each security by name", 0, false, true, false, false, false, ""},
    {"each security by name symbol and date", 0, true, true, true, false, false, ""},
    {"each security by symbol and interval", 0, true, false, false, false, true, ""},
    {"each day by list name", 1, false, false, false, true, false, ""},
    {"each day by date alone", 1, false, false, false, false, false, ""},
    {"each day by list name and interval", 1, false, false, false, true, true, ""},
    {"all securities in one named file", 2, false, false, false, false, false, "all.txt"},
    {"all securities of a list in its file", 2, false, false, false, false, false, "<DLLIST>.txt"},
};
void PrintTo(const FileNameOption &option, std::ostream *out)
{
    *out << option.name;
}

// The separator choices: an option button and, for blanks or another character, the number or
// what is picked or typed in its box; none is another character with nothing typed, or no blanks.
struct Separator
{
    const char *name;
    int delimiter;
    const char *typed;
    bool picked;
    const char *text;
};
const Separator separators[] = {
    {"tab", 0, "", false, "\t"}, {"one space", 1, "", false, " "}, {"comma typed", 2, ",", false, ","},
    {"semicolon picked", 2, ";", true, ";"}, {"bar picked", 2, "|", true, "|"}, {"none", 2, "", false, ""},
    {"no spaces", 1, "0", false, ""},
};

// The column layouts: which of the name and the symbol a line holds after the prices.
enum class Columns { NameOnly, SymbolOnly, NameBeforeSymbol, PricesOnly };
const Columns layouts[] = {Columns::NameOnly, Columns::SymbolOnly, Columns::NameBeforeSymbol};
const char *describe(Columns columns)
{
    return columns == Columns::NameOnly ? "name only" : columns == Columns::SymbolOnly ? "symbol only" : "name before symbol";
}
bool hasName(Columns columns) { return columns == Columns::NameOnly || columns == Columns::NameBeforeSymbol; }
bool hasSymbol(Columns columns) { return columns == Columns::SymbolOnly || columns == Columns::NameBeforeSymbol; }

// The file that holds a security's day under the option: the name the options make, its fixed
// parts in capitals, the values put in as they are.
QString fileOf(const FileNameOption &option, const Security &security, const QDate &day)
{
    const QString date = day.toString(u"yyyyMMdd"_qs);
    QString name;
    if (option.mode == 0) {
        name = option.securityName ? security.name + (option.symbol ? u'_' + security.symbol : QString()) : security.symbol;
        if (option.date)
            name += u'_' + date;
    } else if (option.mode == 1) {
        name = option.listName ? ListName + u'_' + date : date;
    }
    if (option.mode != 2)
        return name + (option.interval ? u"_D"_qs : QString()) + u".TXT"_qs;
    return QString::fromLatin1(option.typed).toUpper().replace(u"<DLLIST>"_qs, ListName);
}

// A security's day as the format writes it: the date as the pattern given (the window's default
// one unless said), the prices with two decimals, the volume, then the name and the symbol the
// layout holds.
QString lineOf(const Separator &separator, Columns columns, int security, int day,
               const QString &datePattern = u"yyyyMMdd"_qs)
{
    const double close = closeOf(security, day);
    const auto price = [](double value) { return QString::number(value, 'f', 2); };
    QStringList fields{days[day].toString(datePattern), price(close - 0.5), price(close + 1), price(close - 1),
                       price(close), QString::number(1000 * (security + 1) + day)};
    if (hasName(columns))
        fields << securities[security].name;
    if (hasSymbol(columns))
        fields << securities[security].symbol;
    return fields.join(QString::fromLatin1(separator.text));
}

// Each case starts Tickhaul on a per-user folder of its own that holds neither settings of the
// format window nor a format file, with one list of two banks whose text files go to a folder of
// their own, and the loopback history server. The user defines the format through Download >
// Options, saves it, looks at it again, downloads the list and finds every day of every security
// once, laid out as chosen. A step that does not end fails the test by name.
class FreshFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BusyGuard::install();
        // Every question is answered Yes (OK where it has no Yes); what the windows say is kept.
        UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons buttons) {
            messages << text;
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        // An errors window the run brings is noted and closed.
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto *errors = qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget())) {
                errorsShown = true;
                errors->reject();
            }
        });
        closer.start();
    }
    void TearDown() override { UiPrompts::SetMessageHandler(nullptr); }

    // The folder of a new user: the list, the portfolio naming it, the servers and the start of
    // a program that ran before (no set-up wizard, no tip).
    void startFresh()
    {
        window.reset();
        fresh.reset();
        fresh.emplace();
        const QDir root(fresh->path());
        textFolder = root.filePath(u"text"_qs);
        UnattendedTickhaul::UseServer(server);
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(root.filePath(u"ms"_qs));
        list.SetAsciiFolder(textFolder);
        for (const Security &security : securities) {
            list.m_arrNames << security.name;
            list.m_arrSymbols << security.symbol;
            list.m_arrDownloadSymbols << security.symbol;
        }
        const QString listPath = root.filePath(ListName + u".tkh"_qs);
        ASSERT_TRUE(list.Write(listPath));
        QFile portfolio(root.filePath(u"main.pfl"_qs));
        ASSERT_TRUE(portfolio.open(QIODevice::WriteOnly));
        portfolio.write("TKH Portfolio file\r\n0;Banks;\r\n\t1;" + listPath.toUtf8() + ";\r\n");
        portfolio.close();
        TickhaulProfile::WriteProfileInt(u"Settings"_qs, u"WizDisp"_qs, 1);
        TickhaulProfile::WriteProfileInt(u"Tip"_qs, u"StartUp"_qs, 1);
        TickhaulProfile::WriteProfileString(u"Directories"_qs, u"IntradayDLList"_qs, root.filePath(u"main.pfl"_qs));
        TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"m_strCrontabCommand"_qs, root.filePath(u"no-crontab"_qs));
        TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
        ASSERT_FALSE(QFile::exists(fresh->tickhaulDir() + u"/aps.cfg"_qs));
        ASSERT_TRUE(TickhaulProfile::GetProfileEntries(u"Conversion"_qs).isEmpty());
        window = std::make_unique<CDlgPortfolio>();
        ASSERT_TRUE(window->OnInitDialog());
        window->show();
        messages.clear();
        errorsShown = false;
    }

    // Download > Options with the format window opened from it; the action works the format
    // window, the sheet ends with OK or Cancel.
    void inFormatWindow(bool okSheet, const std::function<void(CDlgASCIIFileFormat *)> &action)
    {
        bool opened = false;
        whenModalOf<CDlgOptions>([&](CDlgOptions *options) {
            CDlgDownloadOptions *page = options->DownloadPage();
            userCheck(page->m_ascii, true);
            userCheck(page->m_metaStock, false);
            whenModalOf<CDlgASCIIFileFormat>([&](CDlgASCIIFileFormat *format) {
                opened = true;
                action(format);
                if (format->isVisible()) {
                    ADD_FAILURE() << "the format window stayed open";
                    format->reject();
                }
            });
            EXPECT_TRUE(userClick(page, u"De&fine a custom ASCII file format"_qs));
            EXPECT_TRUE(userClick(options, okSheet ? u"OK"_qs : u"Cancel"_qs));
        });
        ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdOptions));
        ASSERT_TRUE(opened);
    }

    // Get Quotes on the list; the download window closed when the run is done.
    void download()
    {
        downloadThroughMenu(*window, window->Tree()->topLevelItem(0)->child(0));
    }

    // Each file of the text folder with its lines, sorted.
    QMap<QString, QStringList> stored() const { return SharedTextFiles::SortedLines(textFolder); }

    LoopbackServer server{[](const QString &path) -> QByteArray {
        if (!path.startsWith(u"/x?"_qs))
            return {};
        return historyOf(QUrlQuery(path.section(u'?', 1)).queryItemValue(u"s"_qs));
    }, 5000};
    std::optional<TestEnvironment> fresh;
    std::unique_ptr<CDlgPortfolio> window;
    QString textFolder;
    QStringList messages;
    QTimer closer;
    bool errorsShown = false;
};

class FreshFolderFormatTest : public FreshFolder, public ::testing::WithParamInterface<FileNameOption>
{
};

TEST_P(FreshFolderFormatTest, EverySeparatorAndColumnLayoutIsSavedAndDownloadedFromAFreshFolder)
{
    const FileNameOption &option = GetParam();
    // A file several securities share: its lines must say whose they are.
    const bool shared = option.mode != 0;
    HangWatchdog watchdog(std::chrono::seconds(120));
    for (const Separator &separator : separators) {
        for (const Columns columns : layouts) {
            const std::string name = std::string(option.name) + ", separator " + separator.name + ", " + describe(columns);
            SCOPED_TRACE(name);
            watchdog.Step(name);
            startFresh();
            if (HasFatalFailure())
                return;

            inFormatWindow(true, [&](CDlgASCIIFileFormat *format) {
                userClick(format->fileMode(option.mode));
                if (option.mode == 0) {
                    userCheck(format->check(u"m_bFileName"_qs), option.securityName);
                    userCheck(format->check(u"m_bFileSymbol"_qs), option.symbol);
                    userCheck(format->check(u"m_bDate2"_qs), option.date);
                } else if (option.mode == 1) {
                    userCheck(format->check(u"m_bSymbolListName"_qs), option.listName);
                } else {
                    userRetype(format->edit(u"m_strCustomFileName"_qs), QString::fromLatin1(option.typed));
                }
                if (option.mode != 2)
                    userCheck(format->check(u"m_bAddInterval"_qs), option.interval);

                // A click on the separator's option button, chosen already or not, leaves it and the
                // file-name option chosen.
                userClick(format->delimiter(separator.delimiter));
                QComboBox *characters = format->combo(u"m_strChars"_qs);
                if (separator.picked) {
                    userChoose(characters, QString::fromLatin1(separator.typed));
                } else if (separator.delimiter == 2) {
                    userRetype(characters->lineEdit(), QString::fromLatin1(separator.typed));
                } else if (*separator.typed) {
                    userRetype(format->edit(u"m_strSpaces"_qs), QString::fromLatin1(separator.typed));
                }
                EXPECT_TRUE(format->delimiter(separator.delimiter)->isChecked());
                EXPECT_TRUE(format->fileMode(option.mode)->isChecked());
                userCheck(format->check(u"m_bName"_qs), hasName(columns));
                if (hasName(columns))
                    userRetype(format->edit(u"m_strName"_qs), u"7"_qs);
                userCheck(format->check(u"m_bSymbol"_qs), hasSymbol(columns));
                if (hasSymbol(columns))
                    userRetype(format->edit(u"m_strSymbol"_qs), hasName(columns) ? u"8"_qs : u"7"_qs);
                // OK asks to save the changes; Yes saves them into the program folder's format file.
                EXPECT_TRUE(userClick(format, u"&OK"_qs));
            });
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(messages.filter(u"Do you want to save your changes?"_qs).size(), 1) << messages.join(u'\n').toStdString();
            EXPECT_EQ(messages.filter(u"File format saved successfully!"_qs).size(), 1) << messages.join(u'\n').toStdString();
            // Lines of a shared file run together cannot say whose they are, and the window says so.
            const bool untold = shared && !*separator.text;
            EXPECT_EQ(messages.filter(u"Several securities share the files of this name"_qs).size(), untold ? 1 : 0)
                << messages.join(u'\n').toStdString();
            if (untold) {
                EXPECT_EQ(messages.filter(u"Choose a separator"_qs).size(), 1) << messages.join(u'\n').toStdString();
            }
            EXPECT_TRUE(QFile::exists(fresh->tickhaulDir() + u"/aps.cfg"_qs));

            // Opened again, the window shows what was saved.
            inFormatWindow(false, [&](CDlgASCIIFileFormat *format) {
                EXPECT_TRUE(format->fileMode(option.mode)->isChecked());
                if (option.mode == 0) {
                    EXPECT_EQ(format->check(u"m_bFileSymbol"_qs)->isChecked(), option.symbol);
                    EXPECT_EQ(format->check(u"m_bFileName"_qs)->isChecked(), option.securityName);
                    EXPECT_EQ(format->check(u"m_bDate2"_qs)->isChecked(), option.date);
                } else if (option.mode == 1) {
                    EXPECT_EQ(format->check(u"m_bSymbolListName"_qs)->isChecked(), option.listName);
                } else {
                    EXPECT_EQ(format->edit(u"m_strCustomFileName"_qs)->text(), QString::fromLatin1(option.typed));
                }
                if (option.mode != 2) {
                    EXPECT_EQ(format->check(u"m_bAddInterval"_qs)->isChecked(), option.interval);
                }
                EXPECT_TRUE(format->delimiter(separator.delimiter)->isChecked());
                if (separator.delimiter == 2) {
                    EXPECT_EQ(format->combo(u"m_strChars"_qs)->currentText(), QString::fromLatin1(separator.text));
                }
                if (separator.delimiter == 1) {
                    EXPECT_EQ(format->edit(u"m_strSpaces"_qs)->text(), QString::number(int(QString::fromLatin1(separator.text).size())));
                }
                EXPECT_EQ(format->check(u"m_bName"_qs)->isChecked(), hasName(columns));
                EXPECT_EQ(format->check(u"m_bSymbol"_qs)->isChecked(), hasSymbol(columns));
                EXPECT_FALSE(format->IsModified());
                EXPECT_TRUE(userClick(format, u"Cancel"_qs));
            });
            ASSERT_FALSE(HasFatalFailure());

            download();
            ASSERT_FALSE(HasFatalFailure());
            QMap<QString, QStringList> expected;
            for (int s = 0; s < int(std::size(securities)); ++s) {
                for (int d = 0; d < int(std::size(days)); ++d)
                    expected[fileOf(option, securities[s], days[d])] << lineOf(separator, columns, s, d);
            }
            for (QStringList &lines : expected)
                lines.sort();
            EXPECT_EQ(stored(), expected);
            // The run found nothing to report where the lines say whose they are.
            if (!untold) {
                EXPECT_FALSE(errorsShown);
            }
        }
    }
    watchdog.Rest();
    window.reset();
    fresh.reset();
}

INSTANTIATE_TEST_SUITE_P(FileNameOptions, FreshFolderFormatTest, ::testing::ValuesIn(fileNameOptions), NamedCases());

// The format window of a fresh folder, left as it first shows and closed with OK, asks nothing;
// the download then writes each security's file in the format the window showed.
TEST_F(FreshFolder, TheFormatTheWindowFirstShowsIsTheOneWritten)
{
    HangWatchdog watchdog(std::chrono::seconds(120));
    startFresh();
    ASSERT_FALSE(HasFatalFailure());
    QString datePattern, separatorText, extension;
    bool perSymbol = false;
    inFormatWindow(true, [&](CDlgASCIIFileFormat *format) {
        // The columns a line holds: date, open, high, low, close and volume, nothing else.
        for (const auto &[column, number] : {std::pair{"m_strDate", "1"}, {"m_strOpen", "2"}, {"m_strHigh", "3"},
                                             {"m_strLow", "4"}, {"m_strClose", "5"}, {"m_strVolume", "6"}})
            EXPECT_EQ(format->edit(QString::fromLatin1(column))->text(), QString::fromLatin1(number)) << column;
        for (const char *on : {"m_bOpen", "m_bHigh", "m_bLow", "m_bVolume"})
            EXPECT_TRUE(format->check(QString::fromLatin1(on))->isChecked()) << on;
        for (const char *off : {"m_bTime", "m_bName", "m_bSymbol", "m_bWriteDigits", "m_bCustomText", "m_bRemoveZeros",
                                "m_bEnclose", "m_bCommaSign"})
            EXPECT_FALSE(format->check(QString::fromLatin1(off))->isChecked()) << off;
        EXPECT_TRUE(format->edit(u"m_strStartLine"_qs)->text().isEmpty());
        datePattern = format->combo(u"m_strDateFormat"_qs)->currentText();
        if (format->delimiter(0)->isChecked())
            separatorText = u"\t"_qs;
        else if (format->delimiter(1)->isChecked())
            separatorText = QString(format->edit(u"m_strSpaces"_qs)->text().toInt(), u' ');
        else
            separatorText = format->combo(u"m_strChars"_qs)->currentText();
        perSymbol = format->fileMode(0)->isChecked() && format->check(u"m_bFileSymbol"_qs)->isChecked()
                    && !format->check(u"m_bFileName"_qs)->isChecked() && !format->check(u"m_bDate2"_qs)->isChecked()
                    && !format->check(u"m_bAddInterval"_qs)->isChecked();
        extension = format->edit(u"m_strFileExtension"_qs)->text();
        EXPECT_TRUE(userClick(format, u"&OK"_qs));
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(messages, QStringList());
    ASSERT_TRUE(perSymbol);

    download();
    ASSERT_FALSE(HasFatalFailure());
    // The pattern as shown, in the letters QDate takes.
    const QString qtPattern = QString(datePattern).replace(u"YYYY"_qs, u"yyyy"_qs).replace(u"YY"_qs, u"yy"_qs).replace(u"DD"_qs, u"dd"_qs);
    const QByteArray separatorBytes = separatorText.toLatin1();
    const Separator shown{"shown", 2, "", false, separatorBytes.constData()};
    QMap<QString, QStringList> expected;
    for (int s = 0; s < int(std::size(securities)); ++s) {
        const QString file = securities[s].symbol + (extension.startsWith(u'.') ? extension : u'.' + extension).toUpper();
        for (int d = 0; d < int(std::size(days)); ++d)
            expected[file] << lineOf(shown, Columns::PricesOnly, s, d, qtPattern);
        expected[file].sort();
    }
    EXPECT_EQ(stored(), expected) << "shown: " << datePattern.toStdString() << " [" << separatorText.toStdString() << "]";
    watchdog.Rest();
}

// A fixed name typed for all securities, with the extension typed in its field, names the file
// with both.
TEST_F(FreshFolder, ATypedFileNameKeepsTheExtensionTheWindowShows)
{
    HangWatchdog watchdog(std::chrono::seconds(120));
    startFresh();
    ASSERT_FALSE(HasFatalFailure());
    inFormatWindow(true, [&](CDlgASCIIFileFormat *format) {
        userClick(format->fileMode(2));
        userRetype(format->edit(u"m_strCustomFileName"_qs), u"all"_qs);
        EXPECT_TRUE(format->edit(u"m_strFileExtension"_qs)->isEnabled());
        userRetype(format->edit(u"m_strFileExtension"_qs), u"txt"_qs);
        // Lines of one file for all say whose they are.
        userCheck(format->check(u"m_bSymbol"_qs), true);
        userRetype(format->edit(u"m_strSymbol"_qs), u"7"_qs);
        EXPECT_TRUE(userClick(format, u"&OK"_qs));
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(messages, (QStringList{u"Do you want to save your changes?"_qs, u"File format saved successfully!"_qs}));

    download();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(stored().keys(), QStringList{u"ALL.TXT"_qs});
    EXPECT_EQ(stored().value(u"ALL.TXT"_qs).size(), int(std::size(securities) * std::size(days)));
    watchdog.Rest();
}

} // namespace FreshFolderCases
