/*
 * Asks for the target file, column separator and line-break option of a symbol list export, and
 * remembers all three in the profile. It writes no export file itself: accept puts the choices
 * into members for the caller. The separator has two forms, the letter T in the dialog and profile
 * and a real tab in the member after OK.
 */
#include "downloader/app/ui/CDlgExportToAscii.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("DlgExportToAscii");

} // namespace

CDlgExportToAscii::CDlgExportToAscii(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Export Symbol List to ASCII File"));
    // Without a stored name the field starts with AsciiFilename.txt in the home directory.
    m_file = new QLineEdit(TickhaulProfile::GetProfileString(Section, QStringLiteral("m_strFileName"),
                                                             QDir::homePath() + QStringLiteral("/AsciiFilename.txt")),
                           this);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The picker starts in the folder of the path now in the field; an empty result leaves
        // that path alone.
        const QString path = UiPrompts::FileName(this, QStringLiteral("Export to"), TextHelpers::GetDirectoryPart(m_file->text()),
                                                 QStringLiteral("All files (*)"), true);
        if (!path.isEmpty())
            m_file->setText(path);
    });
    m_separator = new QComboBox(this);
    // Being editable, the box accepts separators outside its list, and setCurrentText below can
    // show a stored one that is not among the entries.
    m_separator->setEditable(true);
    // T stands for the tab character, which would be invisible in the list.
    m_separator->addItems({QStringLiteral(","), QStringLiteral("T"), QStringLiteral("|")});
    m_separator->setCurrentText(TickhaulProfile::GetProfileString(Section, QStringLiteral("m_strColSeparator"), QStringLiteral(",")));
    m_noLineBreaks = new QCheckBox(QStringLiteral("Do not insert &line breaks"), this);
    m_noLineBreaks->setChecked(TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bNoLineBreaks"), 0) != 0);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Filename"), fileRow);
    form->addRow(QStringLiteral("Column separator"), m_separator);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_noLineBreaks);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void CDlgExportToAscii::accept()
{
    m_strFileName = m_file->text();
    m_strColSeparator = m_separator->currentText();
    m_bNoLineBreaks = m_noLineBreaks->isChecked();
    TickhaulProfile::WriteProfileString(Section, QStringLiteral("m_strFileName"), m_strFileName);
    TickhaulProfile::WriteProfileString(Section, QStringLiteral("m_strColSeparator"), m_strColSeparator);
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bNoLineBreaks"), m_bNoLineBreaks ? 1 : 0);
    // Must come after saving, so that the profile keeps the readable T for the next time. Each
    // capital T is replaced: "T" becomes one tab, "|T" a bar followed by a tab, while a lower-case
    // t stays.
    m_strColSeparator.replace(u'T', u'\t');
    QDialog::accept();
}
