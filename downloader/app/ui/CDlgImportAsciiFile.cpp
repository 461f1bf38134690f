/*
 * Lets the user name a delimited text file and say which columns hold names and symbols, then
 * turns the file's lines into rows. The constructor fills the fields from the values stored at the
 * last import. OnImport checks the path, stores the fields, reads the file and appends the parsed
 * rows to m_rows, which the caller picks up after the dialog was accepted.
 */
#include "downloader/app/ui/CDlgImportAsciiFile.h"

#include "downloader/app/AnsiLines.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("ImportAsciiDlg");

// The entry names passed here are the same ones OnImport writes, so a name changed in one place
// has to change in the other, or the field falls back to its default at each start.
QString stored(const char *name, const QString &defaultText)
{
    return TickhaulProfile::GetProfileString(Section, QString::fromLatin1(name), defaultText);
}

} // namespace

CDlgImportAsciiFile::CDlgImportAsciiFile(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Import ASCII File"));
    // The validator keeps letters and signs out and limits the numbers to 0 to 9999, but it lets a
    // field be emptied, so OnImport can meet an empty text.
    auto *digits = new QIntValidator(0, 9999, this);
    m_nameColumn = new QLineEdit(stored("m_strNameCol", QStringLiteral("1")), this);
    m_symbolColumn = new QLineEdit(stored("m_strSymbolCol", QStringLiteral("2")), this);
    m_skipRows = new QLineEdit(stored("m_strNrRowsToSkip", QStringLiteral("1")), this);
    for (QLineEdit *edit : {m_nameColumn, m_symbolColumn, m_skipRows})
        edit->setValidator(digits);
    // field() looks the edits up by these object names, which repeat the names of the settings
    // entries.
    m_nameColumn->setObjectName(QStringLiteral("m_strNameCol"));
    m_symbolColumn->setObjectName(QStringLiteral("m_strSymbolCol"));
    m_skipRows->setObjectName(QStringLiteral("m_strNrRowsToSkip"));
    m_file = new QLineEdit(stored("m_strFileName", QString()), this);
    m_file->setObjectName(QStringLiteral("m_strFileName"));
    m_separator = new QComboBox(this);
    // Has to come before setCurrentText: a combo box that is not editable takes only texts from
    // its list, and the default ";" is not one of the five entries.
    m_separator->setEditable(true);
    m_separator->addItems({QStringLiteral(" "), QStringLiteral(","), QStringLiteral("-"), QStringLiteral("T"), QStringLiteral("|")});
    m_separator->setCurrentText(stored("m_strColumnSeparator", QStringLiteral(";")));
    m_skip = new QCheckBox(QStringLiteral("&Skip first"), this);
    m_skip->setChecked(TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bSkipRows"), 0) != 0);
    // The state is set by hand once, because the toggled signal is connected after the box got its
    // stored value and so reports later clicks only.
    m_skipRows->setEnabled(m_skip->isChecked());
    connect(m_skip, &QCheckBox::toggled, m_skipRows, &QWidget::setEnabled);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    // Without this, Enter in one of the edits could press the browse button, since push buttons in
    // a dialog are auto-default.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = UiPrompts::FileName(this, QStringLiteral("Import from"), TextHelpers::GetDirectoryPart(m_file->text()),
                                                 QStringLiteral("All files (*)"), false);
        if (!path.isEmpty())
            m_file->setText(path);
    });

    auto *settings = new QGroupBox(QStringLiteral("Import settings"), this);
    auto *form = new QFormLayout(settings);
    form->addRow(QStringLiteral("Name column"), m_nameColumn);
    form->addRow(QStringLiteral("Symbol column"), m_symbolColumn);
    form->addRow(QStringLiteral("Column separator"), m_separator);
    auto *skipRow = new QHBoxLayout;
    skipRow->addWidget(m_skip);
    skipRow->addWidget(m_skipRows);
    skipRow->addWidget(new QLabel(QStringLiteral("row(s)"), settings));
    form->addRow(skipRow);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("File name"), fileRow);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *import = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    connect(import, &QPushButton::clicked, this, &CDlgImportAsciiFile::OnImport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

// Returns null for a name that none of the four edits carries.
QLineEdit *CDlgImportAsciiFile::field(const QString &name) const
{
    return findChild<QLineEdit *>(name);
}

// A refused path or an unreadable file leaves the dialog open with m_rows as it was; only a file
// that was read reaches accept.
void CDlgImportAsciiFile::OnImport()
{
    const QString path = m_file->text();
    // isFile also turns down a folder, which a plain test for existence would let through.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Please enter a valid file name!"));
        return;
    }
    // The fields are stored before the file is read, so they come back next time even when the
    // reading fails.
    const auto write = [](const char *name, const QString &text) {
        TickhaulProfile::WriteProfileString(Section, QString::fromLatin1(name), text);
    };
    write("m_strNameCol", m_nameColumn->text());
    write("m_strSymbolCol", m_symbolColumn->text());
    write("m_strColumnSeparator", m_separator->currentText());
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bSkipRows"), m_skip->isChecked() ? 1 : 0);
    write("m_strNrRowsToSkip", m_skipRows->text());
    write("m_strFileName", path);
    QStringList lines;
    if (!AnsiLines::ReadLines(path, lines)) {
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("Failed to open the file \"") + path + QStringLiteral("\" Please enter a valid file name!"));
        return;
    }
    SymbolListEdits::ImportSettings settings;
    settings.nameColumn = TextHelpers::TextToInt(m_nameColumn->text());
    settings.symbolColumn = TextHelpers::TextToInt(m_symbolColumn->text());
    settings.separator = m_separator->currentText();
    // The number counts only while its box is ticked: with "3" in the field and the box off, no
    // row is skipped, yet the 3 was stored above for later.
    settings.skipRows = m_skip->isChecked() ? TextHelpers::TextToInt(m_skipRows->text()) : 0;
    // Appends instead of assigning, so rows that are already in m_rows stay in front of the new
    // ones.
    m_rows += SymbolListEdits::ImportLines(lines, settings);
    QDialog::accept();
}
