/*
 * Edits the thickness, colour and style of one trend line in a small tool dialog. setSelectedLine
 * fills the controls from the line, and nothing reaches the line until OK runs Save, which writes
 * the values, refreshes and stores the line and then accepts; Cancel leaves it untouched. An event
 * filter on the two input fields tidies the thickness on leaving and makes Enter move to the next
 * field.
 */
#include "charting/windows/frmTrendLineSettings.h"

#include "charting/chart/annotations/clsChartLine.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/windows/ColourDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr float kMinThickness = 0;
constexpr float kMaxThickness = 5;

QString text(int32_t id, const char16_t *english)
{
    return Language::GetString(id, QString::fromUtf16(english));
}

} // namespace

frmTrendLineSettings::frmTrendLineSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTrendLineSettings"));
    setWindowTitle(text(1139, u"Trend Line Settings"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *grid = new QGridLayout(this);

    auto *lblThickness = new QLabel(text(1140, u"Thickness:"), this);
    m_txtThickness = new QLineEdit(this);
    // The width is 540 twips at 15 to the pixel, which is 36, and 8 more for the box's frame and
    // margins: 44 pixels.
    m_txtThickness->setFixedWidth(540 / 15 + 8);
    lblThickness->setBuddy(m_txtThickness);
    grid->addWidget(lblThickness, 0, 0);
    grid->addWidget(m_txtThickness, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(text(358, u"mm"), this), 0, 2);

    auto *lblColor = new QLabel(text(1101, u"Color:"), this);
    m_picColor = new ColourSwatch(this);
    m_cmdChangeColor = new QPushButton(text(346, u"Change"), this);
    m_cmdChangeColor->setAutoDefault(false);
    lblColor->setBuddy(m_cmdChangeColor);
    grid->addWidget(lblColor, 1, 0);
    grid->addWidget(m_picColor, 1, 1, Qt::AlignLeft);
    grid->addWidget(m_cmdChangeColor, 1, 2);

    auto *lblStyle = new QLabel(text(1141, u"Style:"), this);
    m_cboStyle = new QComboBox(this);
    m_cboStyle->setEditable(true);
    // Typed text is not added to the list, so it holds just the two items below and Save can tell
    // a known style from free text.
    m_cboStyle->setInsertPolicy(QComboBox::NoInsert);
    // The item data, 1 for solid and 2 for broken, is the style value itself: setSelectedLine
    // looks it up and Save writes it back.
    m_cboStyle->addItem(text(1142, u"Solid"), 1);
    m_cboStyle->addItem(text(1143, u"Broken"), 2);
    lblStyle->setBuddy(m_cboStyle);
    grid->addWidget(lblStyle, 2, 0);
    grid->addWidget(m_cboStyle, 2, 1, 1, 2);

    auto *buttons = new QHBoxLayout;
    m_cmdOK = new QPushButton(text(157, u"OK"), this);
    m_cmdCancel = new QPushButton(text(158, u"Cancel"), this);
    // No button answers Enter: Enter moves on between the fields.
    for (QPushButton *button : {m_cmdOK, m_cmdCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    grid->addLayout(buttons, 3, 0, 1, 3);

    m_txtThickness->installEventFilter(this);
    m_cboStyle->installEventFilter(this);
    connect(m_cmdChangeColor, &QPushButton::clicked, m_picColor, &ColourSwatch::choose);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmTrendLineSettings::Save);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmTrendLineSettings::setSelectedLine(clsChartLine *line)
{
    // The line must outlive its use here, as Save writes through this pointer. With null the
    // controls keep what they show and Save changes nothing.
    m_line = line;
    if (!line)
        return;
    CorvaneGen::DisplayMillimeterValue(m_txtThickness, line->Thickness(), kMinThickness, kMaxThickness);
    m_picColor->setColour(line->Colour());
    // A style that is neither 1 nor 2 gives index -1; the text is then cleared so that the box
    // does not show the style of a line edited before.
    m_cboStyle->setCurrentIndex(m_cboStyle->findData(int(line->Style())));
    if (m_cboStyle->currentIndex() < 0)
        m_cboStyle->setEditText(QString());
}

int32_t frmTrendLineSettings::colour() const
{
    return m_picColor->colour();
}

bool frmTrendLineSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is used up here, so it reaches neither the field nor a button of the dialog.
            focusNextChild();
            return true;
        }
    }
    if (watched == m_txtThickness) {
        // The selection waits for the event loop, because the mouse press that brings the focus
        // would place the cursor afterwards and undo it. Leaving the box shows its number again
        // within the limits of 0 and 5.
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, m_txtThickness, [box = m_txtThickness] { General::HighlightText(box); });
        else if (event->type() == QEvent::FocusOut)
            CorvaneGen::DisplayMillimeterValue(m_txtThickness, float(CorvaneGen::SafeVal(m_txtThickness->text())),
                                            kMinThickness, kMaxThickness);
    }
    return QDialog::eventFilter(watched, event);
}

// A style typed rather than chosen, or none, is solid.
void frmTrendLineSettings::Save()
{
    if (m_line) {
        // The text is put in its displayed form first and then read back, so the line gets exactly
        // the thickness the box shows, even when the box has not lost the focus yet.
        CorvaneGen::DisplayMillimeterValue(m_txtThickness, float(CorvaneGen::SafeVal(m_txtThickness->text())),
                                        kMinThickness, kMaxThickness);
        m_line->setThickness(float(CorvaneGen::SafeVal(m_txtThickness->text())));
        m_line->setColour(m_picColor->colour());
        // The text is looked up rather than the current index, because an editable box keeps its
        // index while other text is typed over it. Text matching neither item gives -1 and so
        // style 1.
        const int chosen = m_cboStyle->findText(m_cboStyle->currentText());
        m_line->setStyle(chosen >= 0 ? m_cboStyle->itemData(chosen).toInt() : 1);
        m_line->bDirty = true;
        m_line->Refresh();
        m_line->Save();
    }
    accept();
}
