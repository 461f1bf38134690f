/*
 * Collects the choices of a conversion, remembers them in the profile and runs the conversion on a
 * worker thread. OnStartConversion takes one set of options, locks the two buttons and starts the
 * thread, which talks back through signals alone: progress and folder titles go to the progress
 * window, the list of skipped items to finished. That slot joins the thread and unlocks the
 * dialog. m_running, changed on the dialog's thread, blocks a second start and keeps the dialog
 * from closing; m_cancel is the one member shared with the converter.
 */
#include "downloader/quotefiles/ui/CDlgMS2ASCII.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/CDlgASCIIFileFormat.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/Clock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

namespace {

const QString ms2AsciiSection = QStringLiteral("MS2ASCII");

// Packs a date into one number that sorts like the date: 30 January 2004 gives 20040000 + 100 + 30
// = 20040130.
int dateNumber(const QDate &date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}

} // namespace

CDlgMS2ASCII::CDlgMS2ASCII(const QString &metaStockFolder, const QString &textFolder, QWidget *parent)
    : QDialog(parent)
    , m_metaStock(new QLineEdit(this)), m_text(new QLineEdit(this)), m_format(new QLineEdit(this))
    , m_includeSubfolders(new QCheckBox(QStringLiteral("&Include sub directories"), this))
    , m_splitInSubfolders(new QCheckBox(QStringLiteral("Sp&lit in alphabetical sub directories"), this))
    , m_overwrite(new QCheckBox(QStringLiteral("&Overwrite old data"), this))
    , m_dateRange(new QCheckBox(QStringLiteral("&Export data from"), this))
    , m_start(new QDateEdit(Clock::now().date(), this)), m_end(new QDateEdit(Clock::now().date(), this))
    , m_startButton(new QPushButton(QStringLiteral("&Start conversion"), this))
    , m_closeButton(new QPushButton(QStringLiteral("&Close"), this))
{
    using namespace TickhaulProfile;
    setWindowTitle(QStringLiteral("Convert MetaStock Data to ASCII Format"));
    auto *grid = new QGridLayout(this);
    auto addBrowse = [this, grid](const QString &caption, int row) {
        auto *button = new QPushButton(caption, this);
        grid->addWidget(button, row, 3);
        return button;
    };
    grid->addWidget(new QLabel(QStringLiteral("MetaStock directory"), this), 0, 0);
    grid->addWidget(m_metaStock, 0, 1, 1, 2);
    QPushButton *browseMetaStock = addBrowse(QStringLiteral("&Browse"), 0);
    grid->addWidget(m_includeSubfolders, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Directory"), this), 2, 0);
    grid->addWidget(m_text, 2, 1, 1, 2);
    QPushButton *browseText = addBrowse(QStringLiteral("B&rowse"), 2);
    grid->addWidget(new QLabel(QStringLiteral("ASCII configuration file"), this), 3, 0);
    grid->addWidget(m_format, 3, 1, 1, 2);
    QPushButton *browseFormat = addBrowse(QStringLiteral("Br&owse"), 3);
    auto *define = new QPushButton(QStringLiteral("De&fine custom ASCII file format"), this);
    grid->addWidget(define, 4, 1);
    grid->addWidget(m_splitInSubfolders, 5, 1);
    grid->addWidget(m_overwrite, 6, 1);
    grid->addWidget(m_dateRange, 7, 0);
    grid->addWidget(m_start, 7, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), this), 7, 2);
    grid->addWidget(m_end, 7, 3);
    grid->addWidget(m_startButton, 8, 1);
    grid->addWidget(m_closeButton, 8, 3);

    // A folder handed over by the caller wins over the remembered one; the folder below the home
    // directory is the default for a profile without an entry. The text folder below follows the
    // same order.
    m_metaStock->setText(metaStockFolder.isEmpty()
                             ? GetProfileString(ms2AsciiSection, QStringLiteral("m_strMSDir"), QDir::homePath() + QStringLiteral("/MetaStock"))
                             : metaStockFolder);
    m_text->setText(textFolder.isEmpty()
                        ? GetProfileString(ms2AsciiSection, QStringLiteral("m_strASCIIDir"), QDir::homePath() + QStringLiteral("/ASCII"))
                        : textFolder);
    m_format->setText(GetProfileString(ms2AsciiSection, QStringLiteral("m_strAsciiConfigFile"),
                                       TextHelpers::GetProgramDirectory() + QStringLiteral("/aps.cfg")));
    // The check boxes are stored as 0 or 1. Without a stored entry, overwriting starts switched on
    // and the other three off. The two dates are not stored and start at today each time.
    m_includeSubfolders->setChecked(GetProfileInt(ms2AsciiSection, QStringLiteral("m_bIncludeSubDirs"), 0) != 0);
    m_splitInSubfolders->setChecked(GetProfileInt(ms2AsciiSection, QStringLiteral("m_bSplitInSubDir"), 0) != 0);
    m_overwrite->setChecked(GetProfileInt(ms2AsciiSection, QStringLiteral("m_bOverwriteOldData"), 1) != 0);
    m_dateRange->setChecked(GetProfileInt(ms2AsciiSection, QStringLiteral("m_bExportDateRange"), 0) != 0);
    auto enableDates = [this] {
        m_start->setEnabled(m_dateRange->isChecked());
        m_end->setEnabled(m_dateRange->isChecked());
    };
    // toggled fires on a change only, so the first state is set by hand; without this call the
    // dates would be open for input while the range is off.
    enableDates();
    connect(m_dateRange, &QCheckBox::toggled, this, enableDates);
    connect(browseMetaStock, &QPushButton::clicked, this, [this] {
        const QString chosen = UiPrompts::BrowseForFolder(QStringLiteral("Select a MetaStock directory!"), this, m_metaStock->text());
        if (!chosen.isEmpty())
            m_metaStock->setText(chosen);
    });
    connect(browseText, &QPushButton::clicked, this, [this] {
        const QString chosen = UiPrompts::BrowseForFolder(
            QStringLiteral("Select a directory where you want to store the ASCII files!"), this, m_text->text());
        if (!chosen.isEmpty())
            m_text->setText(chosen);
    });
    connect(browseFormat, &QPushButton::clicked, this, [this] {
        const QString chosen = UiPrompts::FileName(this, QStringLiteral("Select an ASCII configuration file!"),
                                                   m_format->text(),
                                                   QStringLiteral("Configuration files (*.cfg);;All files (*)"), false);
        if (!chosen.isEmpty())
            m_format->setText(chosen);
    });
    connect(define, &QPushButton::clicked, this, &CDlgMS2ASCII::OnDefineFormat);
    connect(m_startButton, &QPushButton::clicked, this, &CDlgMS2ASCII::OnStartConversion);
    connect(m_closeButton, &QPushButton::clicked, this, &CDlgMS2ASCII::reject);
    // The signal is emitted on the worker thread. The queued connection moves finished to the
    // dialog's thread, where it may use widgets and join the worker; called directly, it would
    // make the worker join itself.
    connect(this, &CDlgMS2ASCII::conversionFinished, this, &CDlgMS2ASCII::finished, Qt::QueuedConnection);
}

// The worker uses this object and m_cancel, so it must have ended before the members go.
// Destroying a std::thread that is still joinable would also terminate the program. The join waits
// until the converter returns.
CDlgMS2ASCII::~CDlgMS2ASCII()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

// Any name other than "metastock" and "text" gives the format file edit, so a misspelt name does
// not show up as null.
QLineEdit *CDlgMS2ASCII::field(const QString &name) const
{
    return name == u"metastock" ? m_metaStock : name == u"text" ? m_text : m_format;
}

// Names that match none of the three tests give the date range box.
QCheckBox *CDlgMS2ASCII::check(const QString &name) const
{
    if (name == u"subfolders") return m_includeSubfolders;
    if (name == u"split") return m_splitInSubfolders;
    if (name == u"overwrite") return m_overwrite;
    return m_dateRange;
}

// The dates are filled in even when the range is off; dateRange tells whether they were chosen to
// count. The format path is taken as typed, while both folders lose a trailing backslash.
MetaStockTools::ConversionOptions CDlgMS2ASCII::TakeOptions() const
{
    MetaStockTools::ConversionOptions options;
    options.metaStockFolder = TextHelpers::StripTrailingBackslash(m_metaStock->text());
    options.includeSubfolders = m_includeSubfolders->isChecked();
    options.textFolder = TextHelpers::StripTrailingBackslash(m_text->text());
    options.formatFile = m_format->text();
    options.splitInSubfolders = m_splitInSubfolders->isChecked();
    options.overwrite = m_overwrite->isChecked();
    options.dateRange = m_dateRange->isChecked();
    options.startDate = dateNumber(m_start->date());
    options.endDate = dateNumber(m_end->date());
    return options;
}

// The path changes only after OK with a path set; otherwise the earlier choice stays.
void CDlgMS2ASCII::OnDefineFormat()
{
    CDlgASCIIFileFormat editor(m_format->text(), this);
    if (editor.exec() == QDialog::Accepted && !editor.FormatPath().isEmpty())
        m_format->setText(editor.FormatPath());
}

void CDlgMS2ASCII::OnStartConversion()
{
    if (m_running)
        return;
    // The thread works on a copy of the choices: nothing it reads changes under it.
    const MetaStockTools::ConversionOptions options = TakeOptions();
    // The stripped folders go back into the edits, so that the dialog, the profile and the running
    // conversion name the same paths.
    m_metaStock->setText(options.metaStockFolder);
    m_text->setText(options.textFolder);
    using namespace TickhaulProfile;
    WriteProfileString(ms2AsciiSection, QStringLiteral("m_strMSDir"), options.metaStockFolder);
    WriteProfileInt(ms2AsciiSection, QStringLiteral("m_bIncludeSubDirs"), options.includeSubfolders);
    WriteProfileString(ms2AsciiSection, QStringLiteral("m_strASCIIDir"), options.textFolder);
    WriteProfileString(ms2AsciiSection, QStringLiteral("m_strAsciiConfigFile"), options.formatFile);
    WriteProfileInt(ms2AsciiSection, QStringLiteral("m_bSplitInSubDir"), options.splitInSubfolders);
    WriteProfileInt(ms2AsciiSection, QStringLiteral("m_bOverwriteOldData"), options.overwrite);
    WriteProfileInt(ms2AsciiSection, QStringLiteral("m_bExportDateRange"), options.dateRange);

    // Both flags are set before the thread exists: m_cancel must be clear when the converter gets
    // its address, and m_running must already hold back reject and another start.
    m_running = true;
    m_cancel = false;
    m_startButton->setEnabled(false);
    m_closeButton->setEnabled(false);
    m_progress = new QProgressDialog(this);
    // The progress window offers no way to cancel; m_cancel is raised by the destructor.
    m_progress->setCancelButton(nullptr);
    // Zero makes the window appear at once instead of after Qt's usual delay for short tasks.
    m_progress->setMinimumDuration(0);
    // With m_progress as the context, signals from the worker are queued to the dialog's thread.
    // The connection also ends when finished deletes the window, so a later run does not report to
    // it twice.
    connect(this, &CDlgMS2ASCII::progressChanged, m_progress, [this](int done, int total, const QString &text) {
        m_progress->setMaximum(total);
        m_progress->setValue(done);
        m_progress->setLabelText(text);
    });
    connect(this, &CDlgMS2ASCII::folderChanged, m_progress, &QProgressDialog::setWindowTitle);
    m_progress->show();
    // Assigning to a std::thread that is still joinable would terminate the program. After a
    // normal run finished has already joined it, and this does nothing.
    if (m_thread.joinable())
        m_thread.join();
    // The options are captured by value and the callbacks just emit signals, so no widget is
    // touched from this thread.
    m_thread = std::thread([this, options] {
        MetaStockTools::ConversionProgress progress;
        progress.folderStarted = [this](const QString &title) { Q_EMIT folderChanged(title); };
        progress.securityStarted = [this](int done, int total, const QString &text) {
            Q_EMIT progressChanged(done, total, text);
        };
        const QStringList skipped = MetaStockTools::ConvertToText(options, progress, &m_cancel);
        Q_EMIT conversionFinished(skipped);
    });
}

// Runs on the dialog's thread as the last step of a run. The join is short, because the signal is
// the worker's last statement. The state is reset before the message box opens, so the dialog is
// ready for a new run by then.
void CDlgMS2ASCII::finished(const QStringList &skipped)
{
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    delete m_progress;
    m_progress = nullptr;
    m_startButton->setEnabled(true);
    m_closeButton->setEnabled(true);
    if (skipped.isEmpty()) {
        UiPrompts::Message(this, QMessageBox::Information, QStringLiteral("Conversion finished successfully!"));
    } else {
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("Conversion finished. These folders or securities were skipped:\n")
                               + skipped.join(u'\n'));
    }
}

// The Close button, the Escape key and the window's close box all end up here, so this one test
// covers them.
void CDlgMS2ASCII::reject()
{
    // The dialog stays while its conversion runs: the thread reports to it.
    if (m_running)
        return;
    QDialog::reject();
}
