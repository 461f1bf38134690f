/*
 * Asks for a symbol list's file name and its MetaStock folder in one dialog, each typed in or
 * picked with a browse button. The accessors trim what the fields hold, and FileName also
 * completes a relative name. Since accept tests that same result, a dialog closed through it has a
 * file name, while the folder may be empty.
 */
#include "downloader/app/ui/CDlgSaveSymbolList.h"

#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDlgSaveSymbolList::CDlgSaveSymbolList(const QString &startFolder, QWidget *parent)
    : QDialog(parent)
    , m_startFolder(startFolder)
{
    setWindowTitle(QStringLiteral("Save Symbol List as"));
    m_fileName = new QLineEdit(this);
    m_metaStockFolder = new QLineEdit(this);
    m_fileName->setMinimumWidth(360);
    const auto browseRow = [this](QLineEdit *edit, const QString &text, const std::function<void()> &browse) {
        auto *button = new QPushButton(text, this);
        // Push buttons in a dialog are auto-default otherwise, and Enter in a text field could
        // then open a browse window.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, browse);
        auto *row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(button);
        return row;
    };
    auto *form = new QFormLayout;
    // The buddy makes the letter marked with & in the label move the focus to its field.
    const auto label = [this](const QString &text, QLineEdit *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(QStringLiteral("Symbol list &file:"), m_fileName), browseRow(m_fileName, QStringLiteral("&Browse..."), [this] {
        const QString path = UiPrompts::FileName(this, QStringLiteral("Save Symbol List as"),
                                                 m_fileName->text().isEmpty() ? m_startFolder : m_fileName->text(),
                                                 QStringLiteral("Tickhaul Symbol Lists (*.tkh)"), true);
        // An empty path leaves the text already entered untouched.
        if (!path.isEmpty())
            m_fileName->setText(path);
    }));
    form->addRow(label(QStringLiteral("&MetaStock directory:"), m_metaStockFolder), browseRow(m_metaStockFolder, QStringLiteral("Bro&wse..."), [this] {
        const QString folder = UiPrompts::BrowseForFolder(
            QStringLiteral("Select a directory where you want to store the MetaStock files!"), this, m_metaStockFolder->text());
        if (!folder.isEmpty())
            m_metaStockFolder->setText(folder);
    }));
    UiPrompts::LayOutFormDialog(this, form);
}

QString CDlgSaveSymbolList::FileName() const
{
    const QString name = m_fileName->text().trimmed();
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    // A bare name lies in the folder the dialog started in.
    const QFileInfo start(m_startFolder);
    // The start may be a folder or a file: "tech.tkh" becomes "C:/Lists/tech.tkh" both for the
    // folder "C:/Lists" and for the file "C:/Lists/old.tkh", whose parent is taken.
    return QDir(start.isDir() ? m_startFolder : start.path()).filePath(name);
}

QString CDlgSaveSymbolList::MetaStockFolder() const
{
    return m_metaStockFolder->text().trimmed();
}

void CDlgSaveSymbolList::accept()
{
    // A name of blanks counts as empty because FileName trims it; returning before QDialog::accept
    // keeps the dialog open.
    if (FileName().isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Enter a file name for the symbol list!"));
        m_fileName->setFocus();
        return;
    }
    QDialog::accept();
}
