/*
 * Builds the about box in its constructor and reacts to clicks on two labels that look like links.
 * The labels are plain text and have no click signal, so an event filter on each one calls the
 * matching private method. One opens the agreement file from the program's folder and reports a
 * failure; the other passes a mail address to the system. The texts come from the language table
 * and from values in AppStart, which must be set before the box is created.
 */
#include "charting/app/frmAbout.h"

#include "charting/app/AppStart.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Twips per pixel at 96 dots per inch (1440 / 96). The dialog's 5115 by 5040 twips become 341 by
// 336 pixels.
constexpr int kTwipsPerPixel = 15;

// Gives only the look of a link. Plain text format keeps characters such as < in a translated text
// or address from being read as markup.
QLabel *linkLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 192));
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

QFrame *etchedLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A label that runs its action when clicked.
class ClickFilter : public QObject
{
public:
    ClickFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_action();
        // The event is passed on, not consumed, so the label still gets its own mouse handling.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

// The width of 4 is a minimum: 7 gives 0007, while 12345 keeps its five digits.
QString frmAbout::buildText(int revision)
{
    return Language::GetString(67, QStringLiteral("Build")) + u' '
           + QStringLiteral("%1").arg(revision, 4, 10, QLatin1Char('0'));
}

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(Language::GetString(58, QStringLiteral("About Corvane")));
    setFixedSize(5115 / kTwipsPerPixel, 5040 / kTwipsPerPixel);

    picCVN = new QLabel(this);
    picCVN->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without a parent there is no icon to borrow, and the sunken frame stays empty.
    if (parent)
        picCVN->setPixmap(parent->windowIcon().pixmap(32, 32));
    lblAppName = new QLabel(Language::GetString(1, QStringLiteral("Corvane")) + QChar(0x2122), this);
    QFont nameFont(QStringLiteral("Arial"), 18, QFont::Bold);
    lblAppName->setFont(nameFont);
    lblVersion = new QLabel(Language::GetString(403, QStringLiteral("Version")) + u' ' + AppStart::gsVersion, this);
    QFont versionFont = lblVersion->font();
    versionFont.setPointSizeF(9.75);
    versionFont.setBold(true);
    lblVersion->setFont(versionFont);
    lblBuild = new QLabel(buildText(AppStart::gnRevision), this);
    lblAgreement = linkLabel(Language::GetString(1327, QStringLiteral("Click here for Corvane Agreement.")), this);
    lblInfo = new QLabel(Language::GetString(61, QStringLiteral("Email:")), this);
    lblEmail = linkLabel(AppStart::gsSupportEmail, this);
    Label1 = new QLabel(Language::GetString(60, QStringLiteral("Web: www.corvane.example")), this);
    cmdOK = new QPushButton(Language::GetString(59, QStringLiteral("OK")), this);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // The filters are children of the dialog, so they are freed with it and need no pointer here;
    // the captured this does not outlive its owner.
    lblAgreement->installEventFilter(new ClickFilter(this, [this] { openAgreement(); }));
    lblEmail->installEventFilter(new ClickFilter(this, [this] { openEmail(); }));

    auto *layout = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(picCVN);
    auto *nameBlock = new QVBoxLayout;
    nameBlock->addWidget(lblAppName);
    nameBlock->addWidget(lblVersion);
    nameBlock->addWidget(lblBuild);
    nameRow->addLayout(nameBlock, 1);
    layout->addLayout(nameRow);
    layout->addWidget(etchedLine(this));
    layout->addWidget(lblAgreement);
    auto *emailRow = new QHBoxLayout;
    emailRow->addWidget(lblInfo);
    emailRow->addWidget(lblEmail, 1);
    layout->addLayout(emailRow);
    layout->addWidget(Label1);
    // Takes up the spare height of the fixed-size box, which keeps the lower line and OK at the
    // bottom.
    layout->addStretch(1);
    layout->addWidget(etchedLine(this));
    layout->addWidget(cmdOK, 0, Qt::AlignRight);

    General::CenterForm(this, nullptr);
}

void frmAbout::openAgreement()
{
    // The system's viewer for text files shows it.
    const QString path = QDir(AppStart::gsAppPath).filePath(QStringLiteral("EULA.txt"));
    // 0 means success and shows nothing. A missing file (9806) is told apart from a file the
    // system could not open (9807), and both messages name the full path.
    int32_t failure = 0;
    if (!QFileInfo(path).isFile())
        failure = 9806;
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        failure = 9807;
    if (failure != 0)
        QMessageBox::warning(this, Language::GetString(9805, QStringLiteral("Licence Agreement")),
                             Language::GetMessage(failure, {QDir::toNativeSeparators(path)}));
}

void frmAbout::openEmail()
{
    // Reads the address back from the label, so the mail goes to exactly the address on display.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + lblEmail->text()));
}
