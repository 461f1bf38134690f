/*
 * Shows one tip from a text file in a dialog and remembers in the profile how far reading has got.
 * The constructor restores the saved byte position and reads a tip from there; OnNextTip reads on
 * through readNextTip, which leaves its result in m_strTip for the caller to put in the label. The
 * open file's own position is the only bookmark during the dialog's life, and the destructor saves
 * it.
 */
#include "downloader/app/ui/CDlgTipOfTheDay.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("Tip");
const QString TroubleReading = QStringLiteral("Trouble reading the tips file");

// Blank lines are caught by their line end, since readLine keeps it. An indented line counts as no
// tip, and one starting with a semicolon is a remark.
bool isSkipped(const QByteArray &line)
{
    return line.isEmpty() || line.startsWith(' ') || line.startsWith('\t') || line.startsWith('\r')
        || line.startsWith('\n') || line.startsWith(';');
}

} // namespace

bool CDlgTipOfTheDay::ShowAtStartUp()
{
    // The stored number is inverted: 0 means show and 1 means do not. A profile without the entry
    // gives the default 0, so the tips show until they are switched off.
    return TickhaulProfile::GetProfileInt(Section, QStringLiteral("StartUp"), 0) == 0;
}

CDlgTipOfTheDay::CDlgTipOfTheDay(QWidget *parent)
    : QDialog(parent)
    , m_file(TextHelpers::GetProgramDirectory() + QStringLiteral("/tips.txt"))
{
    setWindowTitle(QStringLiteral("Tip of the Day"));
    auto *heading = new QLabel(this);
    heading->setText(QStringLiteral("<b>Did you know...</b>"));
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_tip = new QLabel(this);
    m_tip->setObjectName(QStringLiteral("tip"));
    m_tip->setWordWrap(true);
    m_tip->setMinimumSize(360, 90);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->setAutoFillBackground(true);
    QPalette white = m_tip->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_tip->setPalette(white);
    m_startUp = new QCheckBox(QStringLiteral("&Show Tips on StartUp"), this);
    m_startUp->setChecked(ShowAtStartUp());
    auto *buttons = new QDialogButtonBox(this);
    m_next = buttons->addButton(QStringLiteral("&Next Tip"), QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(m_next, &QPushButton::clicked, this, &CDlgTipOfTheDay::OnNextTip);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(heading, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tip, 1);
    layout->addWidget(m_startUp);
    layout->addWidget(buttons);

    if (m_file.open(QIODevice::ReadOnly)) {
        // The modification time stands for the identity of the file: a saved position means
        // something only for the file it was taken from.
        const QString stamp = QFileInfo(m_file).lastModified().toString(Qt::ISODate);
        qint64 position = TickhaulProfile::GetProfileInt(Section, QStringLiteral("FilePos"), 0);
        // Another tips file starts again with its first tip.
        if (stamp != TickhaulProfile::GetProfileString(Section, QStringLiteral("TimeStamp"))) {
            TickhaulProfile::WriteProfileString(Section, QStringLiteral("TimeStamp"), stamp);
            position = 0;
        }
        if (!m_file.seek(position))
            UiPrompts::Message(this, QMessageBox::Warning, TroubleReading);
        else
            readNextTip();
    } else {
        m_strTip = QStringLiteral("Tips file does not exist in the prescribed directory");
        m_next->setEnabled(false);
    }
    m_tip->setText(m_strTip);
}

CDlgTipOfTheDay::~CDlgTipOfTheDay()
{
    if (m_file.isOpen())
        TickhaulProfile::WriteProfileInt(Section, QStringLiteral("FilePos"), int(m_file.pos()));
}

void CDlgTipOfTheDay::readNextTip()
{
    // At most one pass over the whole file: a file without tips gives an empty tip.
    bool wrapped = false;
    for (;;) {
        if (m_file.atEnd()) {
            // With the position at the end of the file, the first round seeks to 0 and sets
            // wrapped; reaching the end again gives up. The warning belongs to a failed seek
            // alone, not to a file without tips.
            if (wrapped || !m_file.seek(0)) {
                if (!wrapped)
                    UiPrompts::Message(this, QMessageBox::Warning, TroubleReading);
                m_strTip.clear();
                return;
            }
            wrapped = true;
        }
        const QByteArray line = m_file.readLine(999);
        if (!isSkipped(line)) {
            m_strTip = QString::fromUtf8(line).trimmed();
            return;
        }
    }
}

void CDlgTipOfTheDay::OnNextTip()
{
    readNextTip();
    m_tip->setText(m_strTip);
}

void CDlgTipOfTheDay::accept()
{
    // This runs for Close but not for Escape, which goes through reject and so drops a change of
    // the check box. The reading position is saved either way.
    TickhaulProfile::WriteProfileInt(Section, QStringLiteral("StartUp"), m_startUp->isChecked() ? 0 : 1);
    QDialog::accept();
}
