/*
 * Holds the four option pages in tabs and saves them together. OK and Apply both run OnApply,
 * which goes through the pages in tab order; OK closes the sheet only when no page refused.
 */
#include "downloader/app/ui/CDlgOptions.h"

#include "downloader/app/ui/CDlgDownloadOptions.h"
#include "downloader/app/ui/CDlgInetConSett.h"
#include "downloader/app/ui/CDlgPreferences.h"
#include "downloader/app/ui/CDlgURLSettings.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CDlgOptions::CDlgOptions(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Options"));
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_download = new CDlgDownloadOptions(m_tabs);
    m_connection = new CDlgInetConSett(m_tabs);
    m_preferences = new CDlgPreferences(m_tabs);
    // OnApply casts each tab to COptionsPage without a check, so a widget of another kind must not
    // be added as a tab.
    m_tabs->addTab(m_download, QStringLiteral("Download Options"));
    m_tabs->addTab(m_connection, QStringLiteral("Internet Connection Settings"));
    m_tabs->addTab(m_preferences, QStringLiteral("Preferences"));
    m_tabs->addTab(new CDlgURLSettings(m_tabs), QStringLiteral("URL Properties"));
    layout->addWidget(m_tabs);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    m_apply = buttons->button(QDialogButtonBox::Apply);
    m_apply->setText(QStringLiteral("Apply"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &CDlgOptions::OnApply);
    layout->addWidget(buttons);
    // The first page is shown at once, even before the sheet is.
    m_download->EnsureLoaded();
}

bool CDlgOptions::OnApply()
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto *page = static_cast<COptionsPage *>(m_tabs->widget(i));
        // A page that was never loaded holds blank fields, and saving them would overwrite good
        // settings. Pages are saved one by one: when the third refuses, what the first two saved
        // stays saved, also after a later Cancel.
        if (page->IsLoaded() && !page->Apply()) {
            m_tabs->setCurrentIndex(i);
            return false;
        }
    }
    return true;
}

void CDlgOptions::accept()
{
    if (OnApply())
        QDialog::accept();
}
