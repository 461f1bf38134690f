/*
 * Presents the findings of a price-data test, held in parallel lists of names, messages, kinds and
 * dates. OnDisplayWarnings rebuilds the rows from those lists, and the symbol-list and gap-filling
 * actions then work on the rows currently shown, so hiding warnings also narrows what they
 * process. Each row stores the index of its finding, which links it back to the lists once
 * filtering has shifted the rows. SetServices and SetFindingDates have to be called before the
 * actions that depend on them are used.
 */
#include "downloader/quotefiles/ui/CDlgTestResults.h"

#include "downloader/quotefiles/SymbolListFiles.h"
#include "downloader/quotefiles/TestResultRows.h"
#include "downloader/quotefiles/ui/GapFillRunner.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

CDlgTestResults::CDlgTestResults(const QStringList &names, const QStringList &messages, const QList<unsigned> &kinds,
                                 QWidget *parent)
    : QDialog(parent)
    , m_names(names), m_messages(messages), m_kinds(kinds)
    , m_list(new QTreeWidget(this))
    , m_displayWarnings(new QCheckBox(QStringLiteral("&Display warnings"), this))
    , m_summary(new QLabel(this))
    , m_createList(new QPushButton(QStringLiteral("&Create symbol list"), this))
    , m_fillGaps(new QPushButton(QStringLiteral("&Fill all gaps"), this))
{
    setWindowTitle(QStringLiteral("Test Results"));
    auto *layout = new QVBoxLayout(this);
    m_list->setHeaderLabels({QStringLiteral("Symbol/Directory"), QStringLiteral("Error Description")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setColumnWidth(0, 120);
    m_list->setColumnWidth(1, 300);
    layout->addWidget(m_list);
    // Checked before the signal is connected, so the list is filled once, by the explicit call at
    // the end of the constructor.
    m_displayWarnings->setChecked(true);
    layout->addWidget(m_displayWarnings);
    // Kind 0 is an error and every other value a warning: kinds 0, 1, 1, 0 give "Errors: 2,
    // Warnings: 2". The summary counts all findings and does not change when warnings are hidden.
    const int errors = int(m_kinds.count(0u));
    m_summary->setText(QStringLiteral("Errors: ") + QString::number(errors) + QStringLiteral(", Warnings: ")
                       + QString::number(m_kinds.size() - errors));
    layout->addWidget(m_summary);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_createList);
    buttons->addWidget(m_fillGaps);
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &CDlgTestResults::reject);
    connect(m_displayWarnings, &QCheckBox::toggled, this, &CDlgTestResults::OnDisplayWarnings);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CDlgTestResults::OnDblClkList);
    connect(m_createList, &QPushButton::clicked, this, &CDlgTestResults::OnCreateSymbolList);
    connect(m_fillGaps, &QPushButton::clicked, this, &CDlgTestResults::OnFillAllGaps);
    OnDisplayWarnings();
}

// Rebuilds the whole list from the stored findings, so selection and current row are lost on each
// toggle.
void CDlgTestResults::OnDisplayWarnings()
{
    m_list->clear();
    const bool warnings = m_displayWarnings->isChecked();
    const QIcon errorIcon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warningIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        // value() yields 0 for an index past the end, so a finding without a kind is shown as an
        // error; a missing message likewise becomes an empty text.
        const unsigned kind = m_kinds.value(i);
        if (kind != 0 && !warnings)
            continue;
        auto *item = new QTreeWidgetItem(QStringList{m_names.at(i), m_messages.value(i)});
        item->setIcon(0, kind == 0 ? errorIcon : warningIcon);
        // The index into the findings, not the row number. With kinds 1, 0 and warnings hidden,
        // the error is in row 0 but carries index 1.
        item->setData(0, Qt::UserRole, int(i));
        m_list->addTopLevelItem(item);
    }
}

void CDlgTestResults::OnDblClkList()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // Only the text before the first space is sent: "ABC D:/data" asks for "ABC".
    Q_EMIT findSymbol(item->text(0).section(u' ', 0, 0));
}

void CDlgTestResults::OnCreateSymbolList()
{
    if (!m_lists || m_list->topLevelItemCount() == 0)
        return;
    // Names come from the visible rows, so hidden warnings do not enter the symbol list.
    QStringList names;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        names.append(m_list->topLevelItem(i)->text(0));
    const SymbolListData list = TestResultRows::SymbolListOfRows(names);
    const QString chosen = UiPrompts::FileName(this, QStringLiteral("Save As"), QDir::homePath(),
                                               QStringLiteral("Tickhaul symbol list files (*.tkh)"), true);
    if (chosen.isEmpty())
        return;
    // The file is written under the name derived here, which is why the failure message shows this
    // path and not the chosen one.
    const QString path = TestResultRows::SymbolListFileName(chosen);
    if (!m_lists->WriteList(path, list)) {
        // A list that could not be written is not reported as created.
        UiPrompts::Message(this, QMessageBox::Warning,
                           QStringLiteral("Failed to create the symbol list \"") + path + QStringLiteral("\"!"));
        return;
    }
    UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Symbol list was created successfully!"));
}

void CDlgTestResults::OnFillAllGaps()
{
    // The server is chosen first; if SelectServer returns false, nothing is collected or started.
    if (!m_gaps || !m_gaps->SelectServer(this))
        return;
    QList<GapFillList> lists;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        // Gap rows are recognised by their description text, so a change to the wording of the
        // test messages has to be matched in IsGapRow. The date is looked up through the stored
        // finding index, since the row number would pick the wrong day while warnings are hidden;
        // without a date for that index the value is 0.
        if (TestResultRows::IsGapRow(item->text(1)))
            lists.append(TestResultRows::GapOfRow(item->text(0), m_dates.value(item->data(0, Qt::UserRole).toInt())));
    }
    m_gaps->RunGapFill(this, lists);
}
