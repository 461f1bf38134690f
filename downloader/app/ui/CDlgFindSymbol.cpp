/*
 * Collects a search text and a whole-word flag and sends them out as one findSymbol signal for
 * each press of "Find next"; the search itself is left to whoever is connected. Closing the window
 * destroys it, so an owner that keeps a pointer to it needs one that notices the deletion, such as
 * a QPointer.
 */
#include "downloader/app/ui/CDlgFindSymbol.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgFindSymbol::CDlgFindSymbol(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find Symbol"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_search = new QLineEdit(this);
    m_exact = new QCheckBox(QStringLiteral("&Exact match"), this);
    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(m_exact);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Search for"), m_search);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *find = buttons->addButton(QStringLiteral("&Find next"), QDialogButtonBox::AcceptRole);
    find->setDefault(true);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    // The button has the accept role, but nothing here is connected to the box's accepted signal,
    // so pressing it does not end the dialog.
    connect(find, &QPushButton::clicked, this, &CDlgFindSymbol::OnFindNext);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(options);
    layout->addWidget(buttons);
}

void CDlgFindSymbol::OnFindNext()
{
    // The window stays open for the next search.
    Q_EMIT findSymbol(m_search->text(), m_exact->isChecked());
}
