/*
 * Builds an options page of check boxes, drop-down lists and one text field, and copies their
 * state to and from one section of the stored settings. The constructor only creates and lays out
 * the controls; Load fills them from the settings and Apply writes them back. Both reach the store
 * through the same section and key names, so a key or value format changed in one method has to
 * change in the other as well.
 */
#include "downloader/app/ui/CDlgPreferences.h"

#include "downloader/base/TickhaulProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

// Renaming the section or a key leaves values stored earlier unread, and the page then falls back
// on the defaults given in Load.
const QString Section = QStringLiteral("DownloadOptions");

// Flags are kept as integers: a ticked box goes through writeInt as 1, a cleared one as 0, and
// here a value other than 0 reads as ticked.
bool readFlag(const char *name, int defaultValue)
{
    return TickhaulProfile::GetProfileInt(Section, QString::fromLatin1(name), defaultValue) != 0;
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

CDlgPreferences::CDlgPreferences(QWidget *parent) : COptionsPage(parent)
{
    auto *grid = new QGridLayout(this);
    int row = 0;
    // Places a box across all three columns and moves on to the next row. Rows with several
    // controls use the same counter but advance it only with their last widget: the first two
    // boxes take rows 0 and 1, the seconds controls share row 2, and the next box lands in row 3.
    const auto check = [&](const QString &text) {
        auto *box = new QCheckBox(text, this);
        grid->addWidget(box, row++, 0, 1, 3);
        return box;
    };
    m_expand = check(QStringLiteral("&Expand group items in the left window automatically"));
    m_autoSplit = check(QStringLiteral("&Check for splits/dividends when program starts and recalculate entire stock's history"));
    m_downloadAgain = new QCheckBox(QStringLiteral("&Start download again in"), this);
    m_seconds = new QComboBox(this);
    for (int i = 1; i <= 240; ++i)
        m_seconds->addItem(QString::number(i));
    grid->addWidget(m_downloadAgain, row, 0);
    grid->addWidget(m_seconds, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("seconds when the \"Download Error\" dialog was displayed"), this), row++, 2);
    m_inspect = check(QStringLiteral("Inspect for invalid symbols when the \"Download Error\" dialog was displayed"));
    m_success = check(QStringLiteral("&Display \"Download finished successfully\" dialog after a download finished successfully"));
    m_differentInterval = check(QStringLiteral("Store securities with different &intervals in one directory"));
    m_openSecurity = new QCheckBox(QStringLiteral("Open security in"), this);
    m_chartProgram = new QComboBox(this);
    // These texts are also the stored values, so a renamed entry no longer matches a setting saved
    // under its old text.
    m_chartProgram->addItems({QStringLiteral("Glintchart"), QStringLiteral("MetaStock")});
    grid->addWidget(m_openSecurity, row, 0);
    grid->addWidget(m_chartProgram, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("when security gets doubleclicked in the main window"), this), row++, 2);
    m_warnPrice = new QCheckBox(QStringLiteral("Display warning when the price is "), this);
    m_pricePercent = new QLineEdit(this);
    // The pattern admits digits of any length and also an empty field, so Apply may store an empty
    // text.
    m_pricePercent->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    grid->addWidget(m_warnPrice, row, 0);
    grid->addWidget(m_pricePercent, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("percent higher/lower than the previous price"), this), row++, 2);
    m_deleteWarnings = check(QStringLiteral("Do not display warning messages in the \"Download Errors Report\" dialog"));
    m_defaultStart = new QCheckBox(QStringLiteral("Set default start date for historical download:"), this);
    m_daysAgo = new QComboBox(this);
    for (int i = 1; i <= 40; ++i)
        m_daysAgo->addItem(QString::number(i));
    grid->addWidget(m_defaultStart, row, 0);
    grid->addWidget(m_daysAgo, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("day(s) before today"), this), row++, 2);
    // Here row is one past the last used, and this empty row takes the spare height, which keeps
    // the controls together at the top.
    grid->setRowStretch(row, 1);
    enableWhile(m_downloadAgain, {m_seconds});
    enableWhile(m_openSecurity, {m_chartProgram});
    enableWhile(m_warnPrice, {m_pricePercent});
    enableWhile(m_defaultStart, {m_daysAgo});
}

void CDlgPreferences::Load()
{
    m_expand->setChecked(readFlag("m_bExpandGroupItems", 1));
    m_autoSplit->setChecked(readFlag("m_bAutoSplit", 1));
    m_downloadAgain->setChecked(readFlag("m_bAutoDownloadAgain", 1));
    // The setting holds the position in the list, counted from 0, not the number displayed: a
    // stored 0 selects the entry "1".
    m_seconds->setCurrentIndex(TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_iSecondsStart"), 30));
    m_inspect->setChecked(readFlag("m_bInspectInvalidSymbols", 0));
    m_success->setChecked(readFlag("m_bDisplaySuccessMsg", 0));
    m_differentInterval->setChecked(readFlag("m_bAllowDifferentInterval", 1));
    m_openSecurity->setChecked(readFlag("m_bOpenSecOnDoubleClick", 1));
    // The list is not editable, so a stored text that matches no entry leaves the current
    // selection as it was.
    m_chartProgram->setCurrentText(
        TickhaulProfile::GetProfileString(Section, QStringLiteral("m_strChartProgram"), QStringLiteral("Glintchart")));
    m_warnPrice->setChecked(readFlag("m_bDisplayWarningPrice", 0));
    m_pricePercent->setText(TickhaulProfile::GetProfileString(Section, QStringLiteral("m_strPricePercent"), QStringLiteral("30")));
    m_deleteWarnings->setChecked(readFlag("m_bDeleteWarnings", 1));
    m_defaultStart->setChecked(readFlag("m_bUseDefaultStartDate", 0));
    // Unlike the seconds, the days are stored as the text displayed: "10" selects the entry "10",
    // whatever its position.
    m_daysAgo->setCurrentText(TickhaulProfile::GetProfileString(Section, QStringLiteral("m_DaysAgo"), QStringLiteral("10")));
}

// Writes all values without checking them, so this page never refuses. The numbers and texts
// beside a check box are stored even when the box is cleared, so they are there again when it is
// ticked later.
bool CDlgPreferences::Apply()
{
    writeInt("m_bExpandGroupItems", m_expand->isChecked());
    writeInt("m_bAutoSplit", m_autoSplit->isChecked());
    writeInt("m_bAutoDownloadAgain", m_downloadAgain->isChecked());
    writeInt("m_iSecondsStart", m_seconds->currentIndex());
    writeInt("m_bDisplaySuccessMsg", m_success->isChecked());
    writeInt("m_bAllowDifferentInterval", m_differentInterval->isChecked());
    writeInt("m_bOpenSecOnDoubleClick", m_openSecurity->isChecked());
    writeText("m_strChartProgram", m_chartProgram->currentText());
    writeText("m_strPricePercent", m_pricePercent->text());
    writeInt("m_bDisplayWarningPrice", m_warnPrice->isChecked());
    writeInt("m_bDeleteWarnings", m_deleteWarnings->isChecked());
    writeInt("m_bUseDefaultStartDate", m_defaultStart->isChecked());
    writeText("m_DaysAgo", m_daysAgo->currentText());
    writeInt("m_bInspectInvalidSymbols", m_inspect->isChecked());
    return true;
}
