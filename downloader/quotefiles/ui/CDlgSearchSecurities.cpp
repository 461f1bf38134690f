/*
 * Shows a running folder search and collects the folders the user keeps ticked. The search drives
 * the window through SetStatus and AddHit, which both pump messages, so a click on Cancel can
 * arrive while the search is still busy. Until SearchEnded is called, cancelling or closing only
 * raises a flag that the search reads through IsCancelled. After that, OK, Close and the title-bar
 * close go through finish, which hides the window and emits searchWindowClosed, and the owner can
 * then read Result.
 */
#include "downloader/quotefiles/ui/CDlgSearchSecurities.h"

#include "platform/runtime/BusyScope.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

CDlgSearchSecurities::CDlgSearchSecurities(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Searching Securities"));
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    m_status = new QLabel(QStringLiteral("Scanning directories..."), this);
    auto *head = new QHBoxLayout;
    head->addWidget(icon);
    head->addWidget(m_status, 1);

    auto *folderBox = new QGroupBox(QStringLiteral("Directory"), this);
    m_folder = new QLabel(folderBox);
    (new QVBoxLayout(folderBox))->addWidget(m_folder);

    auto *resultBox = new QGroupBox(QStringLiteral("Result"), this);
    m_list = new QTreeWidget(resultBox);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Symbol"), QStringLiteral("Directory")});
    m_list->setColumnWidth(0, 200);
    m_list->setColumnWidth(1, 100);
    m_list->setColumnWidth(2, 200);
    // A placeholder row keeps the list from looking empty; AddHit removes it when the first hit
    // arrives.
    m_list->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Searching... Please wait!")}));
    auto *hint = new QLabel(QStringLiteral("Tick off the securities you would like to split. Afterwards click on the "
                                           "\"Split\" button in the \"Split\" dialog"),
                            resultBox);
    hint->setWordWrap(true);
    auto *resultLayout = new QVBoxLayout(resultBox);
    resultLayout->addWidget(m_list);
    resultLayout->addWidget(hint);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    // OK stays disabled until SearchEnded, because the list may still grow while the search runs.
    m_ok->setEnabled(false);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(m_ok, &QPushButton::clicked, this, &CDlgSearchSecurities::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &CDlgSearchSecurities::onCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(folderBox);
    layout->addWidget(resultBox, 1);
    layout->addLayout(buttons);
    resize(560, 400);
}

void CDlgSearchSecurities::SetTitle(const QString &title)
{
    setWindowTitle(title);
}

void CDlgSearchSecurities::SetStatus(const QString &status, const QString &folder)
{
    m_status->setText(status);
    m_folder->setText(folder);
    BusyScope::pumpMessages();
}

void CDlgSearchSecurities::AddHit(const QString &name, const QString &symbol, const QString &folder)
{
    // The first hit clears the placeholder. m_bHit also tells onOk that the rows are real hits and
    // not the placeholder.
    if (!m_bHit) {
        m_list->clear();
        m_bHit = true;
    }
    auto *item = new QTreeWidgetItem({name, symbol, folder});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Hits start ticked, so the user only has to untick what should be left out.
    item->setCheckState(0, Qt::Checked);
    m_list->addTopLevelItem(item);
    BusyScope::pumpMessages();
}

void CDlgSearchSecurities::SearchEnded()
{
    // From here on onCancel and closeEvent end the window instead of asking the search to stop.
    m_bEnded = true;
    m_ok->setEnabled(true);
    m_cancel->setText(QStringLiteral("&Close"));
}

void CDlgSearchSecurities::onOk()
{
    // One folder is added per ticked row, so a folder with two ticked hits appears twice in the
    // result.
    m_result.clear();
    if (m_bHit) {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = m_list->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked)
                m_result.append(item->text(2));
        }
    }
    finish();
}

void CDlgSearchSecurities::onCancel()
{
    if (!m_bEnded) {
        // The search stops after the folder in hand.
        m_bCancel = true;
        return;
    }
    m_result.clear();
    finish();
}

void CDlgSearchSecurities::finish()
{
    if (m_bFinished)
        return;
    // Set before hiding and emitting, so the owner is signalled once even if finish is reached
    // again. The window is hidden and not deleted here, which leaves Result readable in the slot.
    m_bFinished = true;
    hide();
    Q_EMIT searchWindowClosed();
}

void CDlgSearchSecurities::closeEvent(QCloseEvent *event)
{
    // Closing during the search counts as a cancel request: the event is ignored and the window
    // stays up until the search has ended and the user closes it again.
    if (!m_bEnded) {
        m_bCancel = true;
        event->ignore();
        return;
    }
    m_result.clear();
    finish();
    event->accept();
}
