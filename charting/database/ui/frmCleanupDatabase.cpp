/*
 * Runs the database clean-up from a dialog: the user ticks operations, confirms them, and the
 * deletion and compaction then run inside the Begin handler while messages are pumped. CleanDB
 * does the work and reports back through the StatusWindow methods implemented here. Cancel, Escape
 * and the close box do not interrupt anything themselves; they raise CorvaneGen::gbAbort, which is
 * tested between the steps. m_running decides which controls are usable and whether closing means
 * cancelling, so it is changed together with a call to applyControlStates.
 */
#include "charting/database/ui/frmCleanupDatabase.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/database/CleanDB.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/VbNumbers.h"
#include "platform/settings/SettingsStore.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>
#include <optional>

namespace {

const QString kSection = QStringLiteral("CleanupDatabase");
const QString kClean = QStringLiteral("Clean");
const QString kCompact = QStringLiteral("Compact");
const QString kPeriod = QStringLiteral("CleanInactivityPeriod");
const QString kDefaultPeriod = QStringLiteral("24");

// The inactivity period in months: only a whole number of 1 or more, since 0 or less would
// reach every chart that has prices.
std::optional<int16_t> inactivityMonths(const QString &text)
{
    // Blanks around the number are ignored, so " 12 " gives 12. Empty text, "24.5", "0" and
    // "32768" all give no value, the last because it does not fit 16 bits.
    bool ok = false;
    const int months = text.trimmed().toInt(&ok);
    if (!ok || months < 1 || months > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return int16_t(months);
}

constexpr int kBarSteps = 1000;   // the bar shows fractions 0 to 1 in these steps

QString text(int id, const char *english)
{
    return Language::GetString(id, QString::fromUtf8(english));
}

bool isTicked(const QString &stored)
{
    // Any stored number other than 0 counts as ticked, so "-1" works as well as the "1" that
    // saveSettings writes.
    return VbNumbers::toInt32Clamped(CorvaneGen::SafeVal(QVariant(stored))) != 0;
}

} // namespace

frmCleanupDatabase::frmCleanupDatabase(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    auto *icon = new QLabel(this);
    icon->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    chkCleanAll = new QCheckBox(this);
    chkClean = new QCheckBox(this);
    txtInactivityPeriod = new QLineEdit(this);
    txtInactivityPeriod->setMaximumWidth(50);
    lblClean = new QLabel(this);
    chkCompact = new QCheckBox(this);
    lblPrompt = new QLabel(this);
    lblStatus = new QLabel(this);
    // The closing line may carry why a step was left out.
    lblStatus->setWordWrap(true);
    pgbStatus = new QProgressBar(this);
    pgbStatus->setRange(0, kBarSteps);
    pgbStatus->setTextVisible(false);
    cmdBegin = new QPushButton(this);
    cmdCancel = new QPushButton(this);
    cmdClose = new QPushButton(this);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(lblInfo, 1);
    auto *period = new QHBoxLayout;
    period->addWidget(chkClean);
    period->addWidget(txtInactivityPeriod);
    period->addWidget(lblClean);
    period->addStretch();
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(lblPrompt);
    statusRow->addWidget(lblStatus, 1);
    // Begin stands where Cancel stands; only one of them shows at a time.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBegin);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(chkCleanAll);
    layout->addLayout(period);
    layout->addWidget(chkCompact);
    layout->addLayout(statusRow);
    layout->addWidget(pgbStatus);
    layout->addLayout(buttons);

    setWindowTitle(text(223, "Cleanup Database"));
    lblInfo->setText(text(228, "Periodically cleaning up your database ensures that only active securities/indices will appear in Corvane. This will also reduce the size of your database and may improve performance. These operations will not be performed on Linked Metastock charts."));
    chkCleanAll->setText(text(224, "Delete &all charts (excluding linked charts)"));
    chkClean->setText(text(226, "&Delete all charts that have been inactive for at least:"));
    lblClean->setText(text(227, "months (excluding linked charts)"));
    chkCompact->setText(text(225, "&Compact the database. This will reduce the size of your database and may improve performance."));
    lblPrompt->setText(text(197, " Status:"));
    cmdBegin->setText(text(195, "&Begin"));
    cmdCancel->setText(text(115, "&Cancel"));
    cmdClose->setText(text(160, "&Close"));

    // The clicked signal comes from the user, not from setChecked, so the two handlers can untick
    // each other's box without calling one another in a loop.
    connect(chkClean, &QCheckBox::clicked, this, &frmCleanupDatabase::chkClean_Click);
    connect(chkCleanAll, &QCheckBox::clicked, this, &frmCleanupDatabase::chkCleanAll_Click);
    connect(cmdBegin, &QPushButton::clicked, this, &frmCleanupDatabase::cmdBegin_Click);
    // Only raises the flag. The work runs on this same thread, so the click arrives when the run
    // pumps messages, and cmdBegin_Click has to clear the flag before the next run.
    connect(cmdCancel, &QPushButton::clicked, this, [] { CorvaneGen::gbAbort = true; });
    connect(cmdClose, &QPushButton::clicked, this, &frmCleanupDatabase::cmdClose_Click);
    txtInactivityPeriod->installEventFilter(this);

    m_running = false;
    applyControlStates();
    loadSettings();
    // Not yet shown, and no work runs: nothing to paint.
    pgbStatus->setValue(0);
}

void frmCleanupDatabase::applyControlStates()
{
    // Derives the control states from m_running, so it has to be called after each change of that
    // flag. The period box also needs its own tick, and Begin is the default button only while it
    // is visible.
    const bool idle = !m_running;
    chkCleanAll->setEnabled(idle);
    chkClean->setEnabled(idle);
    chkCompact->setEnabled(idle);
    txtInactivityPeriod->setEnabled(idle && chkClean->isChecked());
    cmdBegin->setVisible(idle);
    cmdBegin->setDefault(idle);
    cmdCancel->setVisible(!idle);
    cmdClose->setEnabled(idle);
}

void frmCleanupDatabase::loadSettings()
{
    const SettingsStore store = SettingsStore::corvane();
    chkClean->setChecked(isTicked(store.value(kSection, kClean, QStringLiteral("1"))));
    // setChecked sends no clicked signal, so the handler is called directly to bring the period
    // box in line with the loaded tick.
    chkClean_Click();
    chkCompact->setChecked(isTicked(store.value(kSection, kCompact, QStringLiteral("1"))));
    txtInactivityPeriod->setText(store.value(kSection, kPeriod, kDefaultPeriod));
}

void frmCleanupDatabase::saveSettings()
{
    SettingsStore store = SettingsStore::corvane();
    store.setValue(kSection, kClean, chkClean->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    store.setValue(kSection, kCompact, chkCompact->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // A period that cannot be used is stored as the default of 24, so the next load does not bring
    // the bad text back. The tick for deleting all charts is not stored at all.
    const std::optional<int16_t> months = inactivityMonths(txtInactivityPeriod->text());
    store.setValue(kSection, kPeriod, months ? QString::number(*months) : kDefaultPeriod);
}

void frmCleanupDatabase::chkClean_Click()
{
    txtInactivityPeriod->setEnabled(!m_running && chkClean->isChecked());
    // Deleting inactive charts and deleting all charts exclude each other, and the box ticked last
    // wins. Both may be off, which leaves compaction alone.
    if (chkClean->isChecked() && chkCleanAll->isChecked())
        chkCleanAll->setChecked(false);
}

void frmCleanupDatabase::chkCleanAll_Click()
{
    if (chkClean->isChecked() && chkCleanAll->isChecked()) {
        chkClean->setChecked(false);
        // Unticking by code sends no clicked signal; without this call the period box would stay
        // enabled beside an unticked option.
        chkClean_Click();
    }
}

void frmCleanupDatabase::cmdBegin_Click()
{
    ErrorScope err(QStringLiteral("frmCleanupDatabase.cmdBegin_Click"));
    if (!chkClean->isChecked() && !chkCleanAll->isChecked() && !chkCompact->isChecked()) {
        showMessage(text(687, "Please select at least one of the cleanup operations."),
                    text(688, "No Operation Selected"), QMessageBox::Critical);
        return;
    }
    // Checked before anything is asked or closed, so a wrong period costs the user nothing but the
    // message.
    if (chkClean->isChecked() && !inactivityMonths(txtInactivityPeriod->text())) {
        showMessage(text(9961, "The inactivity period must be a whole number of months, 1 or more."),
                    text(223, "Cleanup Database"), QMessageBox::Critical);
        txtInactivityPeriod->setFocus();
        return;
    }
    // A flag left from an earlier cancelled run would make this run skip the compaction.
    CorvaneGen::gbAbort = false;
    bool confirmed = true;
    if (chkClean->isChecked()) {
        // The question stands before the && so that it is asked whatever the earlier answer was;
        // one No is enough to stop.
        confirmed = askYesNo(text(684, "You have chosen to clean up your database. This may result in permanent loss of data. Are you sure you want to do this?"),
                             text(223, "Cleanup Database")) && confirmed;
    }
    if (chkCleanAll->isChecked()) {
        confirmed = askYesNo(text(685, "You have chosen to delete every chart of your database. They cannot be recovered. Are you sure you want to do this?"),
                             text(686, "Delete All Charts")) && confirmed;
    }
    if (!confirmed)
        return;

    // The clean-up holds the database and its folders while messages run. Escape and the close
    // box stop it only where Cancel would: the redundant-data step and the compaction run with
    // Cancel off, and are never cut short.
    const BusyScope work(this, [this] { cancelIfAllowed(); });
    SetStatus(0);
    // Set before the other windows are closed and before messages run again: from here reject()
    // treats Escape and the close box as Cancel instead of closing the dialog under the running
    // work.
    m_running = true;
    applyControlStates();
    // Saved before the work starts, so the choices are kept even when the run ends early.
    saveSettings();
    // The other windows are closed before the database is touched. If one stays open, the dialog
    // returns to its idle state with no chart deleted.
    if (CleanDB::StoppedByWindowLeftOpen(*this, DatabaseWindows::UnloadAllFormsExcept(this))) {
        m_running = false;
        applyControlStates();
        return;
    }

    const QString path = DatabaseWindows::databasePath();
    bool deleteOK = true;
    bool compactOK = true;
    float share = 0;
    CancelledRun cancelled;   // how far a deletion the user cancelled got
    auto deleteCharts = [&](int32_t months) {
        // The bar is shared between the steps: a deletion followed by compaction fills it to 0.5,
        // a deletion alone to 1.
        share = chkCompact->isChecked() ? 0.5f : 1.0f;
        deleteOK = CleanDB::DeleteCharts(*this, months, share, false, path, &cancelled);
        // The other windows are told to reload their charts only after a deletion that succeeded.
        if (deleteOK)
            DatabaseWindows::RefreshForms(DatabaseWindows::kRefreshCharts, this);
        SetStatus(share);
        BusyScope::pumpMessages();
    };

    bool go = true;
    if (chkCleanAll->isChecked()) {
        // -1 stands for all charts regardless of age; a real period is 1 or more, so the two
        // cannot be confused.
        deleteCharts(-1);
    } else if (chkClean->isChecked()) {
        int16_t months = 0;
        go = err.step(80, [&]() -> RtStatus {
            // The text is converted again inside the step, so a period that no longer converts
            // becomes an overflow error and leads to deleteOK being false, not to a deletion with
            // 0 months.
            const std::optional<int16_t> value = inactivityMonths(txtInactivityPeriod->text());
            if (!value)
                return RtError::fromNumber(RtErrorNumber::Overflow);
            months = *value;
            return std::nullopt;
        });
        if (go && !err.failed())
            deleteCharts(months);
        else
            deleteOK = false;
    }

    QString leftOut;
    if (go && !CorvaneGen::gbAbort && chkCompact->isChecked()) {
        // Turning the button off blocks Escape and the close box as well, since cancelIfAllowed
        // looks at this same state.
        cmdCancel->setEnabled(false);
        float start = share;
        // The redundant-data step always ends at 0.75 of the bar. After a deletion it starts at
        // 0.5 and has a length of 0.25; when only compacting it starts at 0 and has 0.75.
        float length = 0.75f - share;
        const bool redundantOK = CleanDB::DeleteRedundantData(*this, start, length, path, &leftOut);
        cmdCancel->setEnabled(true);
        compactOK = redundantOK;
        if (!CorvaneGen::gbAbort) {
            cmdCancel->setEnabled(false);
            // Success needs both steps: a good compaction does not hide a failed clean-up.
            compactOK = CleanDB::CompactDatabase(*this, path) && redundantOK;
            cmdCancel->setEnabled(true);
        }
    }

    // The order matters: full success is tested first, then a cancelled deletion, and what remains
    // is reported as a failure, with the reason for a left-out step if there is one.
    if (deleteOK && compactOK && go) {
        SetStatusText(text(446, "The operation has completed successfully."));
        SetStatus(1);
    } else if (!cancelled.aborted.isEmpty()) {
        // Cancelled, not failed: the charts deleted before the Cancel are gone, the compaction
        // was not started.
        SetStatusText(cancelled.text());
        SetStatus(0);
    } else {
        SetStatusText(CleanDB::withReason(text(447, "The operation has failed."), leftOut));
        SetStatus(0);
    }
    m_running = false;
    applyControlStates();
}

void frmCleanupDatabase::cmdClose_Click()
{
    // Reached from the Close button and, through reject(), from Escape and the close box, so each
    // of these ways out stores the settings.
    saveSettings();
    // Ends the dialog itself: close() would come back here through reject() and stay open.
    QDialog::reject();
}

void frmCleanupDatabase::reject()
{
    if (m_running)
        cancelIfAllowed();
    else
        cmdClose_Click();
}

void frmCleanupDatabase::cancelIfAllowed()
{
    // isEnabled is also false while the whole dialog is disabled by FormBusy, so the request is
    // ignored then too.
    if (cmdCancel->isEnabled())
        CorvaneGen::gbAbort = true;
}

void frmCleanupDatabase::SetStatus(float fraction)
{
    // The fraction is held within 0 to 1 and rounded to the nearest step: 0.7496 gives 749.6, plus
    // 0.5 is 750.1, cut to 750.
    pgbStatus->setValue(static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * kBarSteps + 0.5f));
    // Lets the bar repaint and a waiting Cancel click come through, so callers must expect other
    // handlers to run during this call.
    BusyScope::pumpMessages();
}

void frmCleanupDatabase::SetStatusText(const QString &statusText)
{
    lblStatus->setText(u' ' + statusText);
    BusyScope::pumpMessages();
}

void frmCleanupDatabase::FormBusy(bool busy)
{
    General::SetMouseBusy(busy);
    // Disabling the dialog disables its child widgets too, Cancel included; enabling it again
    // leaves a button off that was switched off on its own.
    setEnabled(!busy);
}

void frmCleanupDatabase::SetCancelEnabled(bool enabled)
{
    cmdCancel->setEnabled(enabled);
}

void frmCleanupDatabase::ShowErrorMessage(const QString &message, const QString &title)
{
    showMessage(message, title, QMessageBox::Critical);
}

void frmCleanupDatabase::showMessage(const QString &message, const QString &title, QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, message, QMessageBox::Ok, this);
    box.exec();
}

bool frmCleanupDatabase::askYesNo(const QString &message, const QString &title)
{
    // Anything but a clear Yes counts as No, including closing the box.
    return QMessageBox::question(this, title, message, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

bool frmCleanupDatabase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtInactivityPeriod) {
        if (event->type() == QEvent::FocusIn) {
            // Delayed until the current event is finished, because the mouse press that brought
            // the focus would otherwise clear the selection again. With the box as context, the
            // call is dropped if the box is destroyed first.
            QTimer::singleShot(0, txtInactivityPeriod, &QLineEdit::selectAll);
        } else if (event->type() == QEvent::FocusOut) {
            // A period that is no whole number of 1 or more falls back to two years.
            if (!inactivityMonths(txtInactivityPeriod->text()))
                txtInactivityPeriod->setText(kDefaultPeriod);
        }
    }
    // The event is only watched, not consumed, so the box still handles its own focus change.
    return QDialog::eventFilter(watched, event);
}
