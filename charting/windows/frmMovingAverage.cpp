/*
 * Lets the user edit the type, box count and colour of one moving average in a modal dialog. Edit
 * creates the dialog, setMovingAverage copies the values into the controls, and SaveSettings
 * writes them back when OK is clicked. Until then the average is untouched, so Cancel has nothing
 * to undo.
 */
#include "charting/windows/frmMovingAverage.h"

#include "charting/chart/annotations/clsMovingAverage.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/windows/ColourDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kMinBoxes = 1;
constexpr int32_t kMaxBoxes = 500;

QString text(int32_t id, const char16_t *english)
{
    return Language::GetString(id, QString::fromUtf16(english));
}

} // namespace

frmMovingAverage::frmMovingAverage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMovingAverage"));
    setWindowTitle(text(1167, u"Moving Average"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    auto *grid = new QGridLayout(this);

    auto *lblType = new QLabel(text(1168, u"&Type:"), this);
    m_cboType = new QComboBox(this);
    m_cboType->setEditable(false);
    // Each item carries its enum value as data, and loading and saving both go by that data, so
    // the items can be reordered or translated freely.
    m_cboType->addItem(text(1171, u"Simple"), int(clsMovingAverage::Simple));
    m_cboType->addItem(text(1242, u"Exponential"), int(clsMovingAverage::Exponential));
    lblType->setBuddy(m_cboType);
    grid->addWidget(lblType, 0, 0);
    grid->addWidget(m_cboType, 0, 1, 1, 2);

    auto *lblBoxes = new QLabel(text(1169, u"&Boxes:"), this);
    m_txtBoxes = new QLineEdit(this);
    // Works out at 28 + 12 = 40 pixels.
    m_txtBoxes->setFixedWidth(420 / 15 + 12);
    lblBoxes->setBuddy(m_txtBoxes);
    grid->addWidget(lblBoxes, 1, 0);
    grid->addWidget(m_txtBoxes, 1, 1, Qt::AlignLeft);

    auto *lblColor = new QLabel(text(1170, u"&Color:"), this);
    m_picColor = new ColourSwatch(this);
    m_cmdChange = new QPushButton(text(346, u"Change"), this);
    lblColor->setBuddy(m_cmdChange);
    grid->addWidget(lblColor, 2, 0);
    grid->addWidget(m_picColor, 2, 1, Qt::AlignLeft);
    grid->addWidget(m_cmdChange, 2, 2);

    auto *buttons = new QHBoxLayout;
    m_cmdOK = new QPushButton(text(59, u"OK"), this);
    m_cmdOK->setDefault(true);
    m_cmdCancel = new QPushButton(text(158, u"Cancel"), this);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    m_txtBoxes->installEventFilter(this);
    connect(m_cmdChange, &QPushButton::clicked, m_picColor, &ColourSwatch::choose);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmMovingAverage::SaveSettings);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The average is not owned and must outlive the dialog's use of it. Null leaves the controls as
// they are, and SaveSettings then has nothing to write to.
void frmMovingAverage::setMovingAverage(clsMovingAverage *average)
{
    m_average = average;
    if (!average)
        return;
    // A type that is not in the list gives index -1, no selection, and SaveSettings then leaves
    // the average's type alone.
    m_cboType->setCurrentIndex(m_cboType->findData(int(average->AverageType())));
    m_txtBoxes->setText(QString::number(average->Boxes()));
    m_picColor->setColour(average->Color());
}

int32_t frmMovingAverage::colour() const
{
    return m_picColor->colour();
}

// Rounded half to even, then held to the range. A number beyond any whole number is held to
// the range too rather than overflowing.
int32_t frmMovingAverage::BoxesOf(const QString &text)
{
    // This first clamp, to 0 to 501, only makes the cast to int32_t fit; the second sets the real
    // limits after rounding. So 6.5 gives 6, 0.4 rounds to 0 and gives 1, and 1000000000000 is cut
    // to 501 and gives 500.
    const double value = std::clamp(CorvaneGen::SafeVal(text), double(kMinBoxes - 1), double(kMaxBoxes + 1));
    return std::clamp(int32_t(std::nearbyint(value)), kMinBoxes, kMaxBoxes);
}

bool frmMovingAverage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtBoxes) {
        // The filter sees the event before the line edit does, so the highlighting waits for a
        // zero timer and runs after the box has handled its focus. With the box as context, the
        // call is dropped if the box is destroyed first.
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, m_txtBoxes, [box = m_txtBoxes] { General::HighlightText(box); });
        else if (event->type() == QEvent::FocusOut)
            m_txtBoxes->setText(QString::number(BoxesOf(m_txtBoxes->text())));
    }
    return QDialog::eventFilter(watched, event);
}

void frmMovingAverage::SaveSettings()
{
    if (m_average) {
        if (m_cboType->currentIndex() >= 0)
            m_average->setAverageType(m_cboType->currentData().toInt());
        // Converted again here, because Enter can trigger the default OK button while the cursor
        // is still in the box, before the focus-out correction has run.
        m_average->setBoxes(BoxesOf(m_txtBoxes->text()));
        m_average->setColor(m_picColor->colour());
    }
    m_save = true;
    accept();
}

// Blocks until the dialog closes. The answer comes from Save(), not from exec()'s result, and the
// caller's average has already been updated by the time it returns.
bool frmMovingAverage::Edit(QWidget *parent, clsMovingAverage &average)
{
    frmMovingAverage dialog(parent);
    dialog.setMovingAverage(&average);
    General::CenterForm(&dialog, nullptr);
    dialog.exec();
    return dialog.Save();
}
