/*
 * Options page for how downloaded quotes are stored: file formats, server for missing days, report
 * file, days to repeat and volume divisor. The constructor only builds and connects the widgets;
 * Load fills them from the profile section and Apply writes them back. Each key must therefore be
 * spelled alike in both, and the combo boxes need their entries before Load selects one. The
 * MetaStock format has its own dialog, and this page only displays its capacity.
 */
#include "downloader/app/ui/CDlgDownloadOptions.h"

#include "downloader/app/ui/CDlgMetaStockFormat.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/CDlgASCIIFileFormat.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {

const QString Section = QStringLiteral("DownloadOptions");

// The four helpers bind the section name, so Load and Apply give only the key. Keys are converted
// as Latin-1 and must stay within that character set.
int readInt(const char *name, int defaultValue)
{
    return TickhaulProfile::GetProfileInt(Section, QString::fromLatin1(name), defaultValue);
}
QString readText(const char *name, const QString &defaultText)
{
    return TickhaulProfile::GetProfileString(Section, QString::fromLatin1(name), defaultText);
}
void writeInt(const char *name, int value)
{
    TickhaulProfile::WriteProfileInt(Section, QString::fromLatin1(name), value);
}
void writeText(const char *name, const QString &value)
{
    TickhaulProfile::WriteProfileString(Section, QString::fromLatin1(name), value);
}

} // namespace

CDlgDownloadOptions::CDlgDownloadOptions(QWidget *parent) : COptionsPage(parent)
{
    auto *grid = new QGridLayout(this);
    // Counts grid rows: row++ stands in the last widget added to a row, so inserting a line in
    // between needs no renumbering.
    int row = 0;
    m_metaStock = new QCheckBox(QStringLiteral("&MetaStock format"), this);
    m_capacity = new QLabel(this);
    auto *change = new QPushButton(QStringLiteral("Change"), this);
    // The button is a local variable without a member; the object name lets findChild reach it
    // from outside.
    change->setObjectName(QStringLiteral("changeMetaStockFormat"));
    grid->addWidget(m_metaStock, row, 0);
    grid->addWidget(m_capacity, row, 1);
    grid->addWidget(change, row++, 2);
    m_ascii = new QCheckBox(QStringLiteral("&ASCII file format"), this);
    m_formatFile = new QLineEdit(this);
    auto *browseFormat = new QPushButton(QStringLiteral("..."), this);
    grid->addWidget(m_ascii, row, 0);
    grid->addWidget(m_formatFile, row, 1);
    grid->addWidget(browseFormat, row++, 2);
    auto *define = new QPushButton(QStringLiteral("De&fine a custom ASCII file format"), this);
    grid->addWidget(define, row++, 1);
    m_autoFill = new QCheckBox(QStringLiteral("&Automatically download missing days using following server"), this);
    m_server = new QComboBox(this);
    m_server->addItems({QuoteSources::Yahoo, QuoteSources::Forex, QuoteSources::Msn, QuoteSources::Intraday});
    grid->addWidget(m_autoFill, row++, 0, 1, 3);
    grid->addWidget(m_server, row++, 1);
    m_report = new QCheckBox(
        QStringLiteral("&Create a download history log file (All download attempts will be stored in this file)"), this);
    grid->addWidget(m_report, row++, 0, 1, 3);
    m_reportFile = new QLineEdit(this);
    auto *browseReport = new QPushButton(QStringLiteral("..."), this);
    grid->addWidget(new QLabel(QStringLiteral("File name"), this), row, 0);
    grid->addWidget(m_reportFile, row, 1);
    grid->addWidget(browseReport, row++, 2);
    auto *folder = new QPushButton(QStringLiteral("Display log file folder"), this);
    grid->addWidget(folder, row++, 1);
    auto *note = new QLabel(QStringLiteral("Note: You can create dynamic report files by using the <DATE>, <TIME> or <WEEK> "
                                           "tags. For more details take a look at the help file."),
                            this);
    // Without plain text, QLabel could take <DATE>, <TIME> and <WEEK> for rich-text markup and not
    // show them.
    note->setTextFormat(Qt::PlainText);
    note->setStyleSheet(QStringLiteral("font-family: Arial; color: grey"));
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 3);
    m_refill = new QCheckBox(QStringLiteral("&Download last"), this);
    m_refillDays = new QComboBox(this);
    for (int i = 1; i <= 10; ++i)
        m_refillDays->addItem(QString::number(i));
    grid->addWidget(m_refill, row, 0);
    grid->addWidget(m_refillDays, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("days again"), this), row++, 2);
    m_divide = new QCheckBox(QStringLiteral("Divide volume quotation by"), this);
    m_dividend = new QComboBox(this);
    // The position in this list is what gets saved, not the number, so reordering or inserting
    // entries would change the meaning of stored settings.
    m_dividend->addItems({QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("1000"), QStringLiteral("10000"),
                          QStringLiteral("100000")});
    grid->addWidget(m_divide, row, 0);
    grid->addWidget(m_dividend, row++, 1);
    // row now points one past the last used row; stretching that empty row keeps the controls
    // together at the top.
    grid->setRowStretch(row, 1);

    connect(browseFormat, &QPushButton::clicked, this, &CDlgDownloadOptions::onBrowseFormat);
    connect(define, &QPushButton::clicked, this, &CDlgDownloadOptions::onDefineFormat);
    connect(browseReport, &QPushButton::clicked, this, &CDlgDownloadOptions::onBrowseReport);
    // Uses the path currently in the field, even if it has not been applied yet.
    connect(folder, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(TextHelpers::GetDirectoryPart(m_reportFile->text())));
    });
    enableWhile(m_ascii, {m_formatFile, browseFormat});
    enableWhile(m_autoFill, {m_server});
    enableWhile(m_report, {m_reportFile, browseReport});
    enableWhile(m_refill, {m_refillDays});
    enableWhile(m_divide, {m_dividend});
    connect(change, &QPushButton::clicked, this, [this] {
        CDlgMetaStockFormat dialog(this);
        // Rereads the profile, so the label follows the format stored by then; after Cancel it
        // stays as it is.
        if (dialog.exec() == QDialog::Accepted)
            ShowCapacity();
    });
}

// Fills every control from the profile, with a default for each key that has no entry. On a fresh
// profile this gives MetaStock format on, ASCII off, missing days filled from Yahoo, and no report
// file.
void CDlgDownloadOptions::Load()
{
    const QString program = TextHelpers::GetProgramDirectory();
    m_metaStock->setChecked(readInt("m_bMetaStockFormat", 1) != 0);
    m_ascii->setChecked(readInt("m_bAsciiFormat", 0) != 0);
    m_formatFile->setText(readText("m_strOutputFormatFile", program + QStringLiteral("/aps.cfg")));
    m_autoFill->setChecked(readInt("m_bAutoFillDays", 1) != 0);
    // The combo box is not editable, so a stored name that is not in its list leaves the current
    // selection unchanged.
    m_server->setCurrentText(readText("m_strServer", QuoteSources::Yahoo));
    m_report->setChecked(readInt("m_bDLReportFile", 0) != 0);
    // The default name contains the <DATE> tag as literal text; this page stores it without
    // expanding it.
    m_reportFile->setText(readText("m_strReportFileName", program + QStringLiteral("/<DATE>_Report.html")));
    m_refill->setChecked(readInt("m_bReFillDays", 0) != 0);
    m_refillDays->setCurrentText(readText("m_strRefillDays", QStringLiteral("3")));
    m_divide->setChecked(readInt("m_bDivideVolume", 0) != 0);
    // An index, not a divisor: the default 1 selects the second entry, 100.
    m_dividend->setCurrentIndex(readInt("m_iDividend", 1));
    ShowCapacity();
}

// Shows the capacity for the stored MetaStock format, read from the profile rather than from a
// widget. This page never writes that key.
void CDlgDownloadOptions::ShowCapacity()
{
    static const char16_t *texts[] = {u"(255 symbols per directory)", u"(2000 symbols per directory)",
                                      u"(6000 symbols per directory)"};
    const int format = readInt("m_iMSFormat", 2);
    // Guards the array access: 0 to 2 select a text, the default 2 giving 6000 symbols, and any
    // other value leaves the label as it was.
    if (format >= 0 && format <= 2)
        m_capacity->setText(QString::fromUtf16(texts[format]));
}

// Validates first and saves afterwards, so a refusal returns false with nothing written. True
// means that all settings of the page have been stored.
bool CDlgDownloadOptions::Apply()
{
    if (!m_metaStock->isChecked() && !m_ascii->isChecked()) {
        UiPrompts::Message(this, QMessageBox::Critical, QStringLiteral("Please select a file format!"));
        // At least one format must be chosen. MetaStock is ticked again here, so the next Apply
        // passes this check unless the user clears it.
        m_metaStock->setChecked(true);
        return false;
    }
    writeInt("m_bAsciiFormat", m_ascii->isChecked());
    writeInt("m_bMetaStockFormat", m_metaStock->isChecked());
    writeText("m_strOutputFormatFile", m_formatFile->text());
    writeInt("m_bDivideVolume", m_divide->isChecked());
    // Saves the list position to match Load: choosing 1000 stores 2.
    writeInt("m_iDividend", m_dividend->currentIndex());
    writeText("m_strReportFileName", m_reportFile->text());
    writeInt("m_bDLReportFile", m_report->isChecked());
    writeText("m_strServer", m_server->currentText());
    writeInt("m_bAutoFillDays", m_autoFill->isChecked());
    writeText("m_strRefillDays", m_refillDays->currentText());
    writeInt("m_bReFillDays", m_refill->isChecked());
    return true;
}

void CDlgDownloadOptions::onBrowseFormat()
{
    // The picker gets the current path as its start; an empty result keeps the field as it is.
    const QString path = UiPrompts::FileName(this, QStringLiteral("Select an ASCII configuration file!"), m_formatFile->text(),
                                             QStringLiteral("Configuration files (*.cfg);;All files (*.*)"), false);
    if (!path.isEmpty())
        m_formatFile->setText(path);
}

void CDlgDownloadOptions::onDefineFormat()
{
    CDlgASCIIFileFormat dialog(m_formatFile->text(), this);
    // The new path is taken over only after OK and only if the dialog names a file. It goes into
    // the field, and Apply saves it.
    if (dialog.exec() == QDialog::Accepted && !dialog.FormatPath().isEmpty())
        m_formatFile->setText(dialog.FormatPath());
}

void CDlgDownloadOptions::onBrowseReport()
{
    const QString path = UiPrompts::FileName(this, QStringLiteral("Enter/Select a file name where you want to store the download reports."),
                                             m_reportFile->text(), QStringLiteral("HTML files (*.html)"), false);
    if (!path.isEmpty())
        m_reportFile->setText(path);
}
