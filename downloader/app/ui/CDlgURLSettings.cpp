/*
 * Edits the web addresses and server names kept in the profile section URLSettings. The
 * constructor only builds the fields, Load fills them from the profile or from the defaults, and
 * Apply writes them back, so until then edits live in the widgets alone. A page address is kept as
 * two parts, the text before the symbol and the text after it. Load and Apply build the same
 * setting names separately, so a name changed in one has to change in the other.
 */
#include "downloader/app/ui/CDlgURLSettings.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/MarketPlaces.h"
#include "downloader/engine/ServiceHosts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("URLSettings");
// The order gives the first index of m_pages, and the text is also the middle of the setting name:
// Pages[0] with the first part is stored as m_strChartFirst. Changing a word here loses the stored
// addresses of that page.
const char16_t *const Pages[] = {u"Chart", u"News", u"Report"};

QString value(const QString &name, const QString &defaultText = {})
{
    return TickhaulProfile::GetProfileString(Section, name, defaultText);
}

void write(const QString &name, const QString &text)
{
    TickhaulProfile::WriteProfileString(Section, name, text);
}

} // namespace

QString CDlgURLSettings::DefaultFirst(const QString &page)
{
    const QString host = QStringLiteral("http://finance.yahoo.com");
    if (page == u"Chart")
        return host + QStringLiteral("/q/bc?s=");
    if (page == u"News")
        return host + QStringLiteral("/q/h?s=");
    // Any page name other than Chart and News ends here, so Report needs no test of its own.
    return host + QStringLiteral("/q?s=");
}

// Here n counts from 1, as in the setting names, while the field arrays count from 0; Load
// therefore passes n + 1. Only the first custom page has a default, the others start empty.
QString CDlgURLSettings::DefaultCustomFirst(int n)
{
    return n == 1 ? QStringLiteral("http://www.earnings.com/earning_week.asp?date=20060709&client=cb") : QString();
}

QString CDlgURLSettings::DefaultName(int n)
{
    return n == 1 ? QStringLiteral("Earnings Calendar") : QString();
}

CDlgURLSettings::CDlgURLSettings(QWidget *parent)
    : COptionsPage(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *settings = new QGroupBox(QStringLiteral("Settings"), this);
    auto *settingsGrid = new QGridLayout(settings);
    settingsGrid->addWidget(new QLabel(QStringLiteral("First URL part"), settings), 0, 1);
    settingsGrid->addWidget(new QLabel(QStringLiteral("Second URL part"), settings), 0, 3);
    for (int page = 0; page < 3; ++page) {
        settingsGrid->addWidget(new QLabel(QString::fromUtf16(Pages[page]), settings), page + 1, 0);
        for (int part = 0; part < 2; ++part) {
            m_pages[page][part] = new QLineEdit(settings);
            // Column 2 is left for the SYMBOL label, so part 0 goes to column 1 and part 1 to
            // column 3, which reads like the finished address.
            settingsGrid->addWidget(m_pages[page][part], page + 1, part == 0 ? 1 : 3);
        }
        settingsGrid->addWidget(new QLabel(QStringLiteral("SYMBOL"), settings), page + 1, 2);
    }
    m_defaults = new QPushButton(QStringLiteral("Use default URLs"), settings);
    settingsGrid->addWidget(m_defaults, 4, 3, Qt::AlignRight);
    connect(m_defaults, &QPushButton::clicked, this, &CDlgURLSettings::OnUseDefaults);
    layout->addWidget(settings);

    auto *custom = new QGroupBox(QStringLiteral("Custom URLs"), this);
    auto *customGrid = new QGridLayout(custom);
    customGrid->addWidget(new QLabel(QStringLiteral("Name"), custom), 0, 0);
    customGrid->addWidget(new QLabel(QStringLiteral("First URL part"), custom), 0, 1);
    customGrid->addWidget(new QLabel(QStringLiteral("Second URL part"), custom), 0, 3);
    for (int n = 0; n < 5; ++n) {
        for (int part = 0; part < 3; ++part)
            m_custom[n][part] = new QLineEdit(custom);
        // The check box takes the place that the fixed label has in the group above, as a custom
        // page may do without the symbol. That is why part 2 of m_custom sits in column 3 and not
        // in column 2.
        m_symbol[n] = new QCheckBox(QStringLiteral("SYMBOL"), custom);
        customGrid->addWidget(m_custom[n][0], n + 1, 0);
        customGrid->addWidget(m_custom[n][1], n + 1, 1);
        customGrid->addWidget(m_symbol[n], n + 1, 2);
        customGrid->addWidget(m_custom[n][2], n + 1, 3);
    }
    layout->addWidget(custom);

    auto *server = new QGroupBox(QStringLiteral("Server for symbol lists, updates and splits"), this);
    auto *serverLayout = new QVBoxLayout(server);
    m_server = new QLineEdit(server);
    m_server->setPlaceholderText(QStringLiteral("No server configured (for example https://lists.example.org)"));
    serverLayout->addWidget(m_server);
    layout->addWidget(server);

    // Every quote server is a setting without a default: until one is entered, what needs it
    // fails at once and names the setting shown here.
    auto *hosts = new QGroupBox(QStringLiteral("Quote servers (empty: not set)"), this);
    auto *hostsLayout = new QVBoxLayout(hosts);
    QList<ServiceHosts::HostSetting> hostSettings = ServiceHosts::FixedHostSettings();
    // The snapshot sites come from the market table, so a site added there gets its row here
    // without a change to this page. Its markets are joined into the text of the second column.
    for (const auto &[key, markets] : MarketPlaces::SnapshotSites())
        hostSettings.append({ServiceHosts::SnapshotSiteSetting(key), QStringLiteral("Snapshot quotes: ") + markets.join(QStringLiteral(", "))});
    m_hosts = new QTableWidget(int(hostSettings.size()), 3, hosts);
    m_hosts->setHorizontalHeaderLabels({QStringLiteral("Setting"), QStringLiteral("What is asked there"), QStringLiteral("Server")});
    m_hosts->verticalHeader()->hide();
    m_hosts->setSelectionMode(QAbstractItemView::NoSelection);
    // The table's own editing is off because the third column holds real line edits as cell
    // widgets; the first two columns are only to be read.
    m_hosts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < hostSettings.size(); ++row) {
        const ServiceHosts::HostSetting &setting = hostSettings.at(row);
        auto *name = new QTableWidgetItem(setting.key);
        auto *meaning = new QTableWidgetItem(setting.meaning);
        meaning->setToolTip(setting.meaning);
        m_hosts->setItem(row, 0, name);
        m_hosts->setItem(row, 1, meaning);
        auto *field = new QLineEdit(m_hosts);
        // The object name carries the setting's key. hostField searches by it, and Load and Apply
        // use it as the profile name, so it must stay equal to the key.
        field->setObjectName(setting.key);
        field->setPlaceholderText(QStringLiteral("not set (such as http://host)"));
        field->setFrame(false);
        field->installEventFilter(this);
        m_hosts->setCellWidget(row, 2, field);
        m_hostFields.append(field);
    }
    m_hosts->resizeColumnToContents(0);
    m_hosts->setColumnWidth(1, 260);
    m_hosts->horizontalHeader()->setStretchLastSection(true);
    // Room for the header and five rows, so that the table stays usable when the groups above take
    // most of the page; further rows are reached by scrolling.
    m_hosts->setMinimumHeight(m_hosts->horizontalHeader()->sizeHint().height() + 5 * m_hosts->verticalHeader()->defaultSectionSize());
    hostsLayout->addWidget(m_hosts);
    layout->addWidget(hosts, 1);
}

bool CDlgURLSettings::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a server cell ends that cell's edit, as in any table, instead of pressing the
    // window's default button.
    if (event->type() == QEvent::KeyPress && m_hostFields.contains(qobject_cast<QLineEdit *>(watched))) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_hosts->setFocus(Qt::OtherFocusReason);
            // Returning true consumes the key press. Passing it on would let it travel up to the
            // dialog, which would press its default button.
            return true;
        }
    }
    return COptionsPage::eventFilter(watched, event);
}

QLineEdit *CDlgURLSettings::hostField(const QString &key) const
{
    for (QLineEdit *field : m_hostFields) {
        if (field->objectName() == key)
            return field;
    }
    return nullptr;
}

void CDlgURLSettings::Load()
{
    for (int page = 0; page < 3; ++page) {
        const QString name = QString::fromUtf16(Pages[page]);
        // The first part falls back on the page's default; the second has none and falls back on
        // an empty text.
        m_pages[page][0]->setText(value(QStringLiteral("m_str") + name + QStringLiteral("First"), DefaultFirst(name)));
        m_pages[page][1]->setText(value(QStringLiteral("m_str") + name + QStringLiteral("Second")));
    }
    for (int n = 0; n < 5; ++n) {
        // The names count from 1: for n = 0 the settings are m_strName1, m_strURL1First,
        // m_strURL1Second and m_bSymbol1.
        m_custom[n][0]->setText(value(QStringLiteral("m_strName%1").arg(n + 1), DefaultName(n + 1)));
        m_custom[n][1]->setText(value(QStringLiteral("m_strURL%1First").arg(n + 1), DefaultCustomFirst(n + 1)));
        m_custom[n][2]->setText(value(QStringLiteral("m_strURL%1Second").arg(n + 1)));
        m_symbol[n]->setChecked(TickhaulProfile::GetProfileInt(Section, QStringLiteral("m_bSymbol%1").arg(n + 1), 0) == 1);
    }
    m_server->setText(ServiceHosts::MakerServer());
    for (QLineEdit *field : std::as_const(m_hostFields))
        field->setText(value(field->objectName()));
}

// Changes only the fields of the three fixed pages and leaves the profile alone until Apply. The
// second parts are cleared because their default is empty; custom pages and servers keep their
// text.
void CDlgURLSettings::OnUseDefaults()
{
    for (int page = 0; page < 3; ++page) {
        m_pages[page][0]->setText(DefaultFirst(QString::fromUtf16(Pages[page])));
        m_pages[page][1]->clear();
    }
}

bool CDlgURLSettings::Apply()
{
    for (int part = 0; part < 2; ++part) {
        for (int page = 0; page < 3; ++page)
            write(QStringLiteral("m_str") + QString::fromUtf16(Pages[page]) + (part == 0 ? QStringLiteral("First") : QStringLiteral("Second")),
                  m_pages[page][part]->text());
    }
    for (int n = 0; n < 5; ++n)
        write(QStringLiteral("m_strName%1").arg(n + 1), m_custom[n][0]->text());
    for (int n = 0; n < 5; ++n)
        write(QStringLiteral("m_strURL%1First").arg(n + 1), m_custom[n][1]->text());
    for (int n = 0; n < 5; ++n)
        write(QStringLiteral("m_strURL%1Second").arg(n + 1), m_custom[n][2]->text());
    for (int n = 0; n < 5; ++n)
        TickhaulProfile::WriteProfileInt(Section, QStringLiteral("m_bSymbol%1").arg(n + 1), m_symbol[n]->isChecked() ? 1 : 0);
    const auto hostText = [](const QLineEdit *field) {
        QString host = field->text().trimmed();
        while (host.endsWith(u'/'))
            host.chop(1);
        return host;
    };
    // The key comes from ServiceHosts, whose MakerServer also supplies the text in Load, so the
    // name of this setting is not spelled out on this page.
    write(QString::fromUtf16(ServiceHosts::MakerServerKey), hostText(m_server));
    for (const QLineEdit *field : std::as_const(m_hostFields))
        write(field->objectName(), hostText(field));
    // No entry is checked or refused, so applying this page does not fail.
    return true;
}
