/*
 * Lets the user pick a folder from a drive list and a directory tree, and keeps the answer for
 * GetDir. Choosing a drive goes through openFolderAt, which records the folder in m_openFolder and
 * moves the tree to it; SetDir uses the same path from outside. OK turns the tree's current folder
 * into m_result, while a rejected dialog empties it. Callers run SetDir before showing the dialog
 * and read GetDir after it closes.
 */
#include "charting/core/ui/frmDir.h"

#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

frmDir::frmDir(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDir"));
    drvList = new QComboBox(this);
    for (const QFileInfo &drive : QDir::drives())
        drvList->addItem(drive.absoluteFilePath());
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath(QDir::rootPath());
    dirList = new QTreeView(this);
    dirList->setModel(m_model);
    // Column 0 holds the name; the model's other columns are hidden so that the tree shows folder
    // names alone.
    for (int c = 1; c < m_model->columnCount(); ++c)
        dirList->hideColumn(c);
    dirList->header()->hide();
    cmdOK = new QPushButton(this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(drvList);
    layout->addWidget(dirList);
    layout->addLayout(buttons);
    // At 15 twips to a pixel, 4095 / 15 = 273 and 3885 / 15 = 259.
    resize(273, 259);   // 4095 by 3885 twips

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(this, &QDialog::rejected, this, [this] { m_result.clear(); });
    // Connected after the drives are in, because adding the first entry already changes the
    // current index.
    connect(drvList, &QComboBox::currentIndexChanged, this, [this] { drvList_Change(); });

    InitialiseControls();
    General::CenterForm(this, nullptr);
    m_result.clear();
    openFolderAt(drvList->currentText());
}

void frmDir::InitialiseControls()
{
    setWindowTitle(Language::GetString(298));
    cmdOK->setText(Language::GetString(59));
    cmdCancel->setText(Language::GetString(158));
}

bool frmDir::openFolderAt(const QString &folder)
{
    const QFileInfo info(folder);
    // A missing path or a plain file is refused before anything changes, so m_openFolder keeps the
    // last folder that opened.
    if (!info.isDir())
        return false;
    m_openFolder = info.absoluteFilePath();
    const QModelIndex index = m_model->index(m_openFolder);
    dirList->setCurrentIndex(index);
    dirList->scrollTo(index);
    dirList->expand(index);
    return true;
}

void frmDir::SetDir(const QString &folder)
{
    // The drive first, then the folder; a missing folder leaves the list at the drive.
    const QString root = QDir::rootPath();
    const int drive = drvList->findText(root);
    if (drive >= 0)
        drvList->setCurrentIndex(drive);
    openFolderAt(folder);
}

void frmDir::drvList_Change()
{
    General::FormBusy(this, true);
    if (!openFolderAt(drvList->currentText())) {
        // Signals are held back because changing the index would otherwise run this handler again
        // from inside itself.
        drvList->blockSignals(true);
        drvList->setCurrentIndex(0);
        drvList->blockSignals(false);
        openFolderAt(drvList->currentText());
    }
    General::FormBusy(this, false);
}

void frmDir::cmdOK_Click()
{
    const QModelIndex current = dirList->currentIndex();
    // The tree's current folder wins; without one, the last folder opened is the answer.
    m_result = current.isValid() ? m_model->filePath(current) : m_openFolder;
    if (m_result.isEmpty())
        m_result = m_openFolder;
    hide();
    done(QDialog::Accepted);
}

void frmDir::cmdCancel_Click()
{
    m_result.clear();
    hide();
    done(QDialog::Rejected);
}
