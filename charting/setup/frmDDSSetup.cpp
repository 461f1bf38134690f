#include "charting/setup/frmDDSSetup.h"

#include "charting/core/Language.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString msLastFolder;

QString text(int id, const char *english)
{
    return Language::GetString(id, QString::fromUtf8(english));
}

QLabel *wrappedLabel(const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString frmDDSSetup::lastFolder()
{
    return msLastFolder;
}

frmDDSSetup::frmDDSSetup(Hooks hooks, QWidget *parent)
    : QDialog(parent), m_hooks(std::move(hooks)), m_ms(m_hooks.metastock)
{
    setWindowTitle(text(324, "Direct Data Source Setup"));
    setModal(true);

    m_tabs = new QTabWidget(this);

    auto *setupPage = new QWidget(m_tabs);
    auto *setupLayout = new QVBoxLayout(setupPage);
    auto *lbl0 = new QLabel(text(340, "Select your &direct data source:"), setupPage);
    m_lstDDS = new QListWidget(setupPage);
    lbl0->setBuddy(m_lstDDS);
    m_cmdSetup = new QPushButton(text(333, "Setup..."), setupPage);
    auto *picSampleData = new QFrame(setupPage);
    picSampleData->setFrameShape(QFrame::StyledPanel);
    auto *sampleLayout = new QHBoxLayout(picSampleData);
    m_cmdDeleteSampleData = new QPushButton(text(327, "&Delete Sample Data..."), picSampleData);
    sampleLayout->addWidget(m_cmdDeleteSampleData);
    sampleLayout->addWidget(wrappedLabel(text(334, "After you have Setup your direct data source you should delete your "
                                                   "sample data. Do not perform this action if you have imported data "
                                                   "that you want to retain."),
                                         picSampleData),
                            1);
    setupLayout->addWidget(lbl0);
    setupLayout->addWidget(m_lstDDS);
    setupLayout->addWidget(m_cmdSetup, 0, Qt::AlignLeft);
    setupLayout->addWidget(picSampleData);

    auto *msPage = new QWidget(m_tabs);
    auto *msLayout = new QVBoxLayout(msPage);
    auto *findRow = new QHBoxLayout;
    m_cmdFind = new QPushButton(text(330, "&Find..."), msPage);
    m_lblFind = wrappedLabel(text(338, "Click the Find button if you would like Corvane to search your hard disk for "
                                       "Metastock data and configure Corvane apropriately."),
                             msPage);
    findRow->addWidget(m_cmdFind, 0, Qt::AlignTop);
    findRow->addWidget(m_lblFind, 1);
    auto *folderRow = new QHBoxLayout;
    auto *lblInfo0 = new QLabel(text(337, "M&etastock Folder:"), msPage);
    m_txtMSRootDir = new QLineEdit(msPage);
    lblInfo0->setBuddy(m_txtMSRootDir);
    m_cmdMSRootDir = new QPushButton(QStringLiteral("..."), msPage);
    folderRow->addWidget(lblInfo0);
    folderRow->addWidget(m_txtMSRootDir, 1);
    folderRow->addWidget(m_cmdMSRootDir);
    auto *advancedRow = new QHBoxLayout;
    m_cmdAdvanced = new QPushButton(text(328, "&Advanced..."), msPage);
    advancedRow->addWidget(m_cmdAdvanced, 0, Qt::AlignTop);
    advancedRow->addWidget(wrappedLabel(text(335, "Click the Advanced button if you would like to manually specify "
                                                  "individual Metastock folders, or if you would like to change the "
                                                  "default portfolio names for your Metastock data."),
                                        msPage),
                           1);
    msLayout->addLayout(findRow);
    msLayout->addWidget(wrappedLabel(text(336, "To configure your Metastock data manually, please specify the location "
                                               "of your Metastock data files. If the folder you specify contains sub "
                                               "folders they will automatically be included."),
                                     msPage));
    msLayout->addLayout(folderRow);
    msLayout->addLayout(advancedRow);
    msLayout->addStretch(1);

    m_tabs->addTab(setupPage, text(237, "&Setup"));
    m_tabs->addTab(msPage, text(325, "&Metastock"));
    m_tabs->addTab(new QWidget(m_tabs), text(326, "&TC2000"));
    m_tabs->addTab(new QWidget(m_tabs), text(1088, "Text &Files"));
    m_tabs->addTab(new QWidget(m_tabs), text(1092, "&AmiBroker"));

    m_cmdOK = new QPushButton(text(157, "&OK"), this);
    m_cmdCancel = new QPushButton(text(158, "Cancel"), this);
    // No default button: Enter belongs to the folder box.
    m_cmdOK->setAutoDefault(false);
    m_cmdCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    m_loading = true;
    m_tabs->setCurrentIndex(DDSSetup::kSetupPage);
    LoadDDSList();
    int index = -1;
    const int32_t inUse = m_hooks.facade.directDataSource();
    for (int i = 0; i < m_lstDDS->count(); ++i) {
        if (m_lstDDS->item(i)->data(Qt::UserRole).toInt() == inUse) {
            index = i;
            break;
        }
    }
    m_lstDDS->setCurrentRow(index < 0 ? 0 : index);
    LoadMSInfo();
    SetControlStatus();
    SetHelpContextID();

    connect(m_lstDDS, &QListWidget::currentRowChanged, this, [this] {
        LoadMSInfo();
        SetControlStatus();
    });
    connect(m_txtMSRootDir, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            m_ms.msRootDirChanged = true;
    });
    m_txtMSRootDir->installEventFilter(this);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) {
        const int left = m_currentPage;
        m_currentPage = page;
        if (left == DDSSetup::kMetastockPage && m_ms.msRootDirChanged && !m_loading)
            ValidateAndSaveMSRootDir();
        SetHelpContextID();
    });
    connect(m_cmdSetup, &QPushButton::clicked, this, &frmDDSSetup::cmdSetup_Click);
    connect(m_cmdMSRootDir, &QPushButton::clicked, this, &frmDDSSetup::cmdMSRootDir_Click);
    connect(m_cmdAdvanced, &QPushButton::clicked, this, &frmDDSSetup::cmdAdvanced_Click);
    connect(m_cmdFind, &QPushButton::clicked, this, &frmDDSSetup::cmdFind_Click);
    connect(m_cmdDeleteSampleData, &QPushButton::clicked, this, &frmDDSSetup::cmdDeleteSampleData_Click);
    connect(m_cmdOK, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmDDSSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_loading = false;
}

bool frmDDSSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtMSRootDir && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_ms.msRootDirChanged) {
                setBoxText(MSFolderSettings::normalise(m_txtMSRootDir->text()));
                ValidateAndSaveMSRootDir();
            }
            focusNextChild();
            return true;   // Enter is swallowed
        }
        m_ms.msRootDirChanged = true;
    }
    return QDialog::eventFilter(watched, event);
}

int32_t frmDDSSetup::selectedSource() const
{
    const QListWidgetItem *item = m_lstDDS->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : DDSSetup::kNoSelection;
}

void frmDDSSetup::LoadDDSList()
{
    for (const auto &[name, id] : DDSSetup::sourceList(m_hooks.sourceName, m_hooks.totalSources)) {
        auto *item = new QListWidgetItem(name, m_lstDDS);
        item->setData(Qt::UserRole, id);
    }
}

void frmDDSSetup::setBoxText(const QString &boxText)
{
    if (m_txtMSRootDir->text() != boxText)
        m_txtMSRootDir->setText(boxText);
}

void frmDDSSetup::LoadMSInfo()
{
    setBoxText(m_hooks.metastock.msRootDir(GetMetastockSource()));
}

void frmDDSSetup::SetControlStatus()
{
    m_cmdSetup->setEnabled(DDSSetup::setupEnabled(selectedSource()));
    const bool find = DDSSetup::findEnabled(selectedSource());
    m_cmdFind->setEnabled(find);
    m_lblFind->setEnabled(find);
}

void frmDDSSetup::SetHelpContextID()
{
    setProperty("helpContextId", DDSSetup::helpContextId(m_tabs->currentIndex()));
}

bool frmDDSSetup::ValidateAndSaveMSRootDir()
{
    return m_ms.ValidateAndSaveMSRootDir(m_txtMSRootDir->text(), GetMetastockSource());
}

void frmDDSSetup::cmdSetup_Click()
{
    const int32_t id = selectedSource();
    if (id == DDSSetup::kNoSelection)
        return;
    const int32_t page = DDSSetup::setupPage(id);
    if (page >= 0) {
        m_tabs->setCurrentIndex(page);
        return;
    }
    QMessageBox box(QMessageBox::Information, text(1062, "No Aditional Information Required"),
                    text(1061, "This data source does not require any additional information."), QMessageBox::Ok, this);
    box.exec();
}

void frmDDSSetup::cmdMSRootDir_Click()
{
    QString start = m_txtMSRootDir->text();
    if (start.isEmpty())
        start = msLastFolder;
    QString chosen = m_hooks.chooseFolder(start);
    if (chosen.isEmpty())
        return;
    chosen = MSFolderSettings::normalise(chosen);
    m_ms.msRootDirChanged = true;
    setBoxText(chosen);
    ValidateAndSaveMSRootDir();
    m_ms.msRootDirChanged = false;
    msLastFolder = chosen;
}

void frmDDSSetup::cmdAdvanced_Click()
{
    if (m_ms.msRootDirChanged && !ValidateAndSaveMSRootDir())
        return;
    m_hooks.showAdvanced(GetMetastockSource());
}

void frmDDSSetup::cmdFind_Click()
{
    const int32_t source = GetMetastockSource();
    auto [finder, found] = m_hooks.newFinder();
    const QString reloaded =
        m_ms.Find(m_hooks.folderRowsExist(source), source, m_txtMSRootDir->text(), finder, found);
    const bool changed = m_ms.msRootDirChanged;
    setBoxText(reloaded);
    m_ms.msRootDirChanged = changed;
}

void frmDDSSetup::cmdDeleteSampleData_Click()
{
    // The question has no built-in words: they come from the language table alone.
    if (QMessageBox::question(this, QStringLiteral("Delete Data"), Language::GetString(712),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        m_hooks.deleteSampleData();
}

bool frmDDSSetup::Save()
{
    m_setup.msRootDirChanged = m_ms.msRootDirChanged;
    DDSSetup::Pages pages = m_hooks.pages;
    pages.validateAndSaveMSRootDir = [this] { return ValidateAndSaveMSRootDir(); };
    return m_setup.Save(m_hooks.facade, pages, selectedSource(), m_setup.tc2000Type);
}
