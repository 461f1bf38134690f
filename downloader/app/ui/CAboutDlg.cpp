/*
 * Builds a column of labels with an OK button and makes two of the labels behave as links. The
 * constructor installs the dialog as event filter on both, and eventFilter opens the mail program
 * or the browser on a left click.
 */
#include "downloader/app/ui/CAboutDlg.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tickhaul"));
    auto *layout = new QVBoxLayout(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(QString::fromUtf16(Version), this));
    layout->addWidget(new QLabel(QStringLiteral("Ferrowtools, quote download software"), this));
    m_mail = new QLabel(QStringLiteral("<u>E-Mail: %1</u>").arg(QString::fromUtf16(MailAddress)), this);
    m_web = new QLabel(QStringLiteral("<u>Internet: %1</u>").arg(QString::fromUtf16(WebAddress)), this);
    // Plain labels have no click signal, so the look comes from style and cursor and the action
    // from the event filter.
    for (QLabel *link : {m_mail, m_web}) {
        link->setStyleSheet(QStringLiteral("color: blue"));
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
        layout->addWidget(link);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

bool CAboutDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because only a mouse event may be cast to QMouseEvent.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_mail)
            QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + QString::fromUtf16(MailAddress)));
        else if (watched == m_web)
            QDesktopServices::openUrl(QUrl(QString::fromUtf16(WebAddress)));
    }
    // The click is passed on to the base class, not swallowed.
    return QDialog::eventFilter(watched, event);
}
