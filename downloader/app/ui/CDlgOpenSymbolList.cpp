/*
 * Asks whether a given symbol list is to be edited or downloaded. The answer is left in m_iEdit
 * and stored, so that the next dialog starts with the same choice; the path is shown for
 * information and cannot be changed.
 */
#include "downloader/app/ui/CDlgOpenSymbolList.h"

#include "downloader/base/TickhaulProfile.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("CDlgOpenSymbolList");

} // namespace

CDlgOpenSymbolList::CDlgOpenSymbolList(const QString &path, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Open Symbol List"));
    auto *pathEdit = new QLineEdit(path, this);
    pathEdit->setReadOnly(true);
    auto *choice = new QGroupBox(QStringLiteral("Do you want to"), this);
    m_edit = new QRadioButton(QStringLiteral("&Edit this symbol list"), choice);
    m_download = new QRadioButton(QStringLiteral("&Download this symbol list"), choice);
    auto *choiceLayout = new QVBoxLayout(choice);
    choiceLayout->addWidget(m_edit);
    choiceLayout->addWidget(m_download);
    (TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_iEdit"), 0) == 1 ? m_download : m_edit)->setChecked(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Symbol List"), pathEdit);
    // There is no Cancel button. Leaving by Escape or the title bar does not run accept, so
    // m_iEdit keeps its -1 and nothing is stored.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(choice);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void CDlgOpenSymbolList::accept()
{
    // The number written here is the one the constructor compares with 1 to preselect the download
    // button.
    m_iEdit = m_download->isChecked() ? 1 : 0;
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_iEdit"), m_iEdit);
    QDialog::accept();
}
