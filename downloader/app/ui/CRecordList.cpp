#include "downloader/app/ui/CRecordList.h"

#include "downloader/app/CSymbolList.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/EngineTexts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/DateTimeTexts.h"
#include "downloader/quotefiles/SecurityLines.h"
#include "platform/metastock/MetaStockErrors.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/CDlgEnterValue.h"
#include "downloader/quotefiles/ui/CDlgFindRecord.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/Clock.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <numeric>
#include <cmath>

namespace {

const QColor White(0xFF, 0xFF, 0xFF);
const QColor LightGrey(246, 246, 246);
const QColor Found(0xFF, 0x00, 0x00);

struct ColumnHeading { const char16_t *text; int width; };
const ColumnHeading Headings[] = {{u"Nr.", 30},  {u"Date", 80},  {u"Time", 60},   {u"Open", 60},         {u"High", 60},
                                  {u"Low", 60},  {u"Close", 60}, {u"Volume", 60}, {u"Open Interest", 80}};

// The symbol inside the last brackets of "Name (SYMBOL)"; the whole text without brackets.
QString symbolOfItemText(const QString &itemText)
{
    const qsizetype open = itemText.lastIndexOf(u'(');
    if (open < 0)
        return itemText;
    return itemText.mid(open + 1, itemText.size() - open - 2);
}

QTreeWidgetItem *newRow(const QStringList &cells)
{
    auto *item = new QTreeWidgetItem(cells);
    for (int c = 0; c < CRecordList::ColumnCount; ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The securities of the list at listPath, and where the one of that name and symbol stands among
// them (-1 when the list does not hold it).
QList<SecurityLines::Listed> listedIn(const QString &listPath, const QString &name, const QString &symbol, qsizetype &self)
{
    QList<SecurityLines::Listed> listed;
    self = -1;
    TickhaulApp::CSymbolList list;
    if (!listPath.isEmpty() && list.Read(listPath, true, false)) {
        for (int i = 0; i < list.GetCount(); ++i) {
            const SecurityLines::Listed security{list.m_arrNames.at(i), list.m_arrSymbols.GetAtOr(i, QString()),
                                                 list.m_arrDownloadSymbols.GetAtOr(i, QString())};
            if (security.symbol == symbol && (self < 0 || security.name == name))
                self = listed.size();
            listed.append(security);
        }
    }
    return listed;
}

int timeOfCell(const QString &text)
{
    return TextHelpers::TextToInt(QString(text).remove(u':'));
}

// A cell read from a MetaStock file keeps the stored value beside its text, which shows fewer
// digits: a row the user did not edit is written back exactly as it was read.
constexpr int StoredRole = Qt::UserRole;

int dateOfRow(const QTreeWidgetItem *row)
{
    const QVariant stored = row->data(CRecordList::Date, StoredRole);
    return stored.isValid() ? stored.toInt() : CRecordList::ParseShortDate(row->text(CRecordList::Date));
}

int timeOfRow(const QTreeWidgetItem *row)
{
    const QVariant stored = row->data(CRecordList::Time, StoredRole);
    return stored.isValid() ? stored.toInt() : timeOfCell(row->text(CRecordList::Time));
}

double valueOfCell(const QTreeWidgetItem *row, int column)
{
    const QVariant stored = row->data(column, StoredRole);
    return stored.isValid() ? double(stored.toFloat()) : EngineTexts::TextToFloat(row->text(column));
}

// Decimals written in a number's text ("," or "." as the sign).
int decimalsOf(const QString &text)
{
    const qsizetype sign = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
    return sign < 0 ? 0 : int(text.size() - sign - 1);
}

// The rows in the order they are stored: by date and time, rows of equal keys in grid order.
QList<int> storeOrder(const QList<std::pair<int, int>> &keys)
{
    QList<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys.at(a) < keys.at(b); });
    return order;
}

} // namespace

CRecordList::CRecordList(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("listRecords"));
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setColumnCount(ColumnCount);
    QStringList labels;
    for (const ColumnHeading &heading : Headings)
        labels << QString::fromUtf16(heading.text);
    setHeaderLabels(labels);
    for (int i = 0; i < ColumnCount; ++i) {
        headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
        setColumnWidth(i, TickhaulProfile::GetProfileInt(QStringLiteral("Settings"), QStringLiteral("Column%1").arg(i),
                                                         Headings[i].width));
    }
    // Columns keep the width of their contents; the last one does not take what is left over.
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &CRecordList::OnColumnClick);
    connect(this, &QTreeWidget::itemClicked, this, &CRecordList::OnCellClicked);
}

int CRecordList::runDialog(QDialog &dialog)
{
    return m_runDialog ? m_runDialog(dialog) : dialog.exec();
}

QString CRecordList::FloatToText(double value, int digits)
{
    QString text = digits < 0 ? QString::asprintf("%g", value) : QString::number(value, 'f', digits);
    if (text.contains(u'.') && !text.contains(u'e')) {
        while (text.size() > 1 && text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString CRecordList::VolumeToText(float volume)
{
    // Rounded in double: a float sum of the value and one half rounds 9876543 up to 9876544.
    return QString::number(std::llround(double(volume)));
}

QString CRecordList::TimeToText(int hhmmss)
{
    const QString digits = QStringLiteral("%1").arg(hhmmss, 6, 10, QLatin1Char('0'));
    return digits.left(2) + u':' + digits.mid(2, 2) + u':' + digits.mid(4, 2);
}

int CRecordList::ParseShortDate(const QString &text)
{
    return DateTimeTexts::ParseTypedDate(text);
}

void CRecordList::Clear()
{
    clear();
    m_markedRow = nullptr;
    m_shownFrom = Source::Nothing;
    // Rows that are gone hold no edits to store.
    if (m_bRecordsChanged || m_bRecordsSorted) {
        m_bRecordsChanged = m_bRecordsSorted = false;
        Q_EMIT recordsChanged();
    }
}

void CRecordList::colourRows()
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = topLevelItem(i);
        for (int c = 0; c < ColumnCount; ++c)
            row->setBackground(c, i % 2 == 0 ? White : LightGrey);
    }
    m_markedRow = nullptr;
}

void CRecordList::markRow(QTreeWidgetItem *item)
{
    colourRows();
    for (int c = 0; c < ColumnCount; ++c)
        item->setBackground(c, Found);
    m_markedRow = item;
    scrollToItem(item);
}

void CRecordList::changed()
{
    m_bRecordsChanged = true;
    Q_EMIT recordsChanged();
}

bool CRecordList::ShowMetaStockRecords(const QString &itemText, const QString &listPath, const QString &folder)
{
    Clear();
    // The view shows this security from now on, found or not: a store writes into it alone (a
    // security without records yet is created), never into the one shown before.
    m_shownFrom = Source::MetaStock;
    m_strShownFolder = folder;
    m_strShownItemText = itemText;
    const QString symbol = symbolOfItemText(itemText);
    m_strShownSymbol = symbol;
    m_strShownDataFile.clear();
    CMetaStockReader reader;
    int32_t error = reader.OpenDirectory(folder);
    if (error < 0 && !listPath.isEmpty()) {
        const QString question = QStringLiteral("The directory \"") + folder
            + QStringLiteral("\" does not contain any price records. Do you want to download quotes using the symbol list \"")
            + listPath + QStringLiteral("\" now?");
        if (UiPrompts::Message(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
            && m_offerDownload && m_offerDownload(listPath))
            error = reader.OpenDirectory(folder);
    } else if (error < 0) {
        error = reader.OpenDirectory(folder);
    }
    QString firstDate, lastDate;
    if (error >= 0)
        error = reader.FindSecurity(symbol);
    if (error >= 0) {
        m_strShownDataFile = reader.GetDataFilePath();
        error = reader.ReadAllRecords(1.0f);
    }
    if (error >= 0) {
        const MetaStockColumns &records = reader.GetArrays();
        QList<QTreeWidgetItem *> rows;
        rows.reserve(records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            QTreeWidgetItem *row = newRow({QString::number(i + 1), EngineTexts::FormatDateLocale(records.dates.at(i)),
                                           TimeToText(records.times.at(i)), FloatToText(records.open.at(i), -1),
                                           FloatToText(records.high.at(i), -1), FloatToText(records.low.at(i), -1),
                                           FloatToText(records.close.at(i), -1), VolumeToText(records.volume.at(i)),
                                           FloatToText(records.openInterest.at(i), -1)});
            row->setData(Date, StoredRole, records.dates.at(i));
            row->setData(Time, StoredRole, records.times.at(i));
            const float values[] = {records.open.at(i),  records.high.at(i),   records.low.at(i),
                                    records.close.at(i), records.volume.at(i), records.openInterest.at(i)};
            for (int c = Open; c <= OpenInterest; ++c)
                row->setData(c, StoredRole, values[c - Open]);
            rows << row;
        }
        addTopLevelItems(rows);
        if (!records.dates.isEmpty()) {
            firstDate = EngineTexts::FormatDateLocale(records.dates.first());
            lastDate = EngineTexts::FormatDateLocale(records.dates.last());
        }
    }
    if (error < 0)
        UiPrompts::Message(this, QMessageBox::Critical, MetaStockFailureText(error));
    reader.CloseSecurity();
    reader.CloseDirectory();
    colourRows();
    FitColumns();
    Q_EMIT dateRangeChanged(QStringLiteral("Date range: ") + firstDate + QStringLiteral(" - ") + lastDate);
    if (QTreeWidgetItem *last = topLevelItem(topLevelItemCount() - 1))
        scrollToItem(last);
    return error >= 0;
}

bool CRecordList::ShowTextRecords(const QString &itemText, const QuoteListFields &list)
{
    // The rows of the security shown before leave at once: a view that fails shows nothing, and
    // a store then has nothing to write, least of all another security's rows into this file.
    Clear();
    m_strShownTextFile.clear();
    CQuoteTextFile file;
    if (file.PathHasDate()) {
        // A file of one security or one for several is shown alike; a name holding a date is not.
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("Ascii files can only be displayed in the main window if their file name holds no "
                                          "date: in the \"ASCII File Format\" dialog select \"Create a separate ASCII file "
                                          "for each security\" without \"Date\", or \"Create an ASCII file for all "
                                          "securities\" with a file name without the <DATE> tag."));
        return false;
    }
    const QStringList parts = itemText.split(u'(');
    QString name, symbol;
    if (parts.size() == 3) {
        name = itemText.left(itemText.indexOf(u'(', itemText.indexOf(u'(') + 1)).trimmed();
        symbol = parts.at(2).left(parts.at(2).size() - 1);
    } else {
        name = parts.value(0);
        while (name.endsWith(u' '))
            name.chop(1);
        symbol = parts.value(1).left(parts.value(1).size() - 1);
    }
    // The symbol text the downloads write with: the symbol and the download symbol the list holds.
    qsizetype self = -1;
    const QList<SecurityLines::Listed> listed = listedIn(list.m_strListFile, name, symbol, self);
    m_strShownName = name.left(SecurityLines::StoredNameLength);
    m_strShownSymbolText = symbol.left(SecurityLines::StoredSymbolLength) + u'|' + (self < 0 ? symbol : listed.at(self).downloadSymbol);
    m_bShownShared = file.SharesFiles();
    if (m_bShownShared) {
        // A file several securities share shows the security's lines alone, or nothing where
        // its lines cannot be told from another's.
        const SecurityLines lines(file.m_format);
        const std::vector<int> alike = self < 0 ? std::vector<int>() : lines.Alike(listed);
        QString why;
        if (!lines.TellsApart())
            why = QStringLiteral("The ASCII file of this security is shared by several securities, and its lines do not say "
                                 "whose they are: select a symbol or name column in the \"Ascii File Format\" dialog to "
                                 "display a security's price records in the main window.");
        else if (self >= 0 && alike[size_t(self)] >= 0)
            why = QStringLiteral("The ASCII file of this security is shared by several securities, and its lines cannot be "
                                 "told from those of %1: its price records cannot be displayed in the main window.")
                      .arg(listed.at(alike[size_t(self)]).symbol);
        if (!why.isEmpty()) {
            UiPrompts::Message(this, QMessageBox::Information, why);
            return false;
        }
    }
    // Daily, then monthly and weekly files: the view does not know the interval of the downloads.
    // Files of a name with "_D" fixed in it are looked for as "_M" and "_W" too, in the file's own
    // name only. A file another program keeps past the wait is not looked past.
    QStringList candidates = file.SecurityPaths(list, name, symbol);
    QString other = QFileInfo(candidates.first()).fileName();
    for (const auto &[from, to] : {std::pair{u"_D", u"_M"}, std::pair{u"_M", u"_W"}}) {
        other.replace(QString::fromUtf16(from), QString::fromUtf16(to));
        const QString path = QFileInfo(candidates.first()).path() + u'/' + other;
        if (!candidates.contains(path))
            candidates << path;
    }
    QStringList tried;
    bool opened = false;
    for (const QString &candidate : candidates) {
        tried << candidate;
        opened = file.OpenForReading(candidate);
        if (opened || !file.OpenFailure().isEmpty())
            break;
    }
    const QString path = opened || !file.OpenFailure().isEmpty() ? tried.last() : candidates.first();
    if (!opened) {
        const QString refusal = file.OpenFailure();
        UiPrompts::Message(this, QMessageBox::NoIcon, QStringLiteral("Failed to open the file \"") + path + u'"'
                                                          + (refusal.isEmpty() ? QString() : u'\n' + refusal));
        // A security not downloaded yet has no file under any of the names: its first rows can be
        // typed in, and a store creates the file. A file that is there but cannot be read is
        // never written over.
        if (refusal.isEmpty() && std::none_of(tried.cbegin(), tried.cend(), &CQuoteTextFile::FileExists)) {
            m_strShownTextFile = path;
            m_shownFrom = Source::Text;
        }
        return false;
    }
    m_strShownTextFile = path;
    m_shownFrom = Source::Text;
    if (m_bShownShared)
        file.ReadOnlySecurity(m_strShownName, m_strShownSymbolText);
    QList<QTreeWidgetItem *> rows;
    QString date, time, open, high, low, close, volume, rowName, rowSymbol;
    while (file.ReadRecord(date, time, open, high, low, close, volume, rowName, rowSymbol))
        rows << newRow({QString::number(rows.size() + 1), date, time, open, high, low, close, volume, QString()});
    addTopLevelItems(rows);
    file.CloseReader();
    colourRows();
    FitColumns();
    return true;
}

bool CRecordList::StoreEditedRecords()
{
    if (!m_bRecordsChanged)
        return true;
    // Rows that no view filled (a header sorted in an empty grid) belong nowhere.
    if (m_shownFrom == Source::Nothing) {
        m_bRecordsChanged = m_bRecordsSorted = false;
        Q_EMIT recordsChanged();
        return true;
    }
    // A file of price records is in date order whatever the grid shows: a download appends after
    // its last record, and one out of order would gain every date again.
    if (m_bRecordsSorted
        && UiPrompts::Message(this, QMessageBox::Question,
                              QStringLiteral("You have sorted the price records. They are stored in date order; the list "
                                             "keeps the order you chose. Do you want to store your changes?"),
                              QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::No) {
        UiPrompts::Message(this, QMessageBox::Information,
                           QStringLiteral("Nothing was stored. Your changes are kept in the list until you store them or "
                                          "select another item."));
        return false;
    }
    return m_shownFrom == Source::MetaStock ? storeMetaStock() : storeText();
}

bool CRecordList::storeMetaStock()
{
    CMetaStockWriter writer;
    writer.SetPriceCheck(false, 0);
    int32_t error = writer.OpenDirectory(m_strShownFolder);
    if (error < 0) {
        UiPrompts::Message(this, QMessageBox::Information, MetaStockFailureText(error));
        return false;
    }
    error = writer.FindSecurity(m_strShownSymbol);
    if (error == MsError::SymbolMissing) {
        // Named as the view named it: the symbol in the last brackets, the name before them.
        const qsizetype open = m_strShownItemText.lastIndexOf(u'(');
        const QString name = open < 0 ? m_strShownSymbol : m_strShownItemText.left(open).trimmed();
        error = writer.CreateSecurity(m_strShownSymbol, name, 1);
    }
    if (error < 0) {
        UiPrompts::Message(this, QMessageBox::Information, MetaStockFailureText(error));
        writer.CloseDirectory();
        return false;
    }
    // The rows replace the data file's records in one change once every row is taken: a reader
    // (or another writer) meets the records before the store or after it, and a store given up
    // leaves the file and the index's dates as they were.
    QList<std::pair<int, int>> keys;
    for (int i = 0; i < topLevelItemCount(); ++i)
        keys << std::pair{dateOfRow(topLevelItem(i)), timeOfRow(topLevelItem(i))};
    bool cancelled = false;
    writer.BeginReplace();
    for (const int i : storeOrder(keys)) {
        const QTreeWidgetItem *row = topLevelItem(i);
        const auto number = [row](int column) { return float(valueOfCell(row, column)); };
        error = writer.AppendRecord(keys.at(i).first, keys.at(i).second, number(Open), number(High), number(Low),
                                    number(Close), number(Volume), number(OpenInterest));
        if (error < 0
            && UiPrompts::Message(this, QMessageBox::Critical,
                                  QStringLiteral("Failed to store the price record number ") + QString::number(i + 1)
                                      + QStringLiteral("!\nMake sure that you have entered a valid date!\nContinue?"),
                                  QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::No) {
            cancelled = true;
            break;
        }
    }
    if (cancelled) {
        writer.CancelReplace();
    } else if (const int32_t written = writer.EndReplace(); written < 0) {
        // Nothing was stored: the edits stay in the list for another try.
        writer.CloseDirectory();
        UiPrompts::Message(this, QMessageBox::Information, MetaStockFailureText(written));
        return false;
    }
    writer.CloseDirectory();
    colourRows();
    m_bRecordsChanged = m_bRecordsSorted = false;
    Q_EMIT recordsChanged();
    return !cancelled;
}

bool CRecordList::storeText()
{
    // The rows go to a new file beside the old one, which is replaced only once the new one is
    // written whole, the file locked meanwhile as a run locks it: a failed write, or a file
    // another program keeps, leaves the records as they were.
    const QString path = m_strShownTextFile;
    CQuoteTextFile file;
    const QString datePattern = file.m_format.m_strDateFormat.isEmpty() ? QStringLiteral("YYYYMMDD")
                                                                         : file.m_format.m_strDateFormat;
    const int formatDigits = file.m_format.m_bWriteDigits;
    const QString digits = formatDigits ? file.m_format.m_strNumberDigits : QStringLiteral("2");
    // Of a file several securities share, the security's lines alone are replaced.
    bool written = m_bShownShared ? file.OpenReplacementOfSecurity(path, m_strShownName, m_strShownSymbolText)
                                  : file.OpenReplacement(path);
    if (written) {
        QList<std::pair<int, int>> keys;
        for (int i = 0; i < topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = topLevelItem(i);
            keys << std::pair{DateTimeTexts::ParseDateByPattern(row->text(Date), datePattern), timeOfCell(row->text(Time))};
        }
        for (const int i : storeOrder(keys)) {
            const QTreeWidgetItem *row = topLevelItem(i);
            // Prices keep the decimals the row holds when the format writes fewer.
            int decimals = 0;
            for (int c = Open; c <= Close; ++c)
                decimals = std::max(decimals, decimalsOf(row->text(c)));
            // (An empty count writes up to six decimals without trailing zeros.)
            const bool more = !digits.isEmpty() && decimals > digits.toInt();
            file.m_format.m_bWriteDigits = more ? 1 : formatDigits;
            file.m_format.m_strNumberDigits = !more ? digits : decimals <= 6 ? QString() : QString::number(decimals);
            const auto number = [row](int column) { return EngineTexts::TextToFloat(row->text(column)); };
            file.WriteRecord(keys.at(i).first, row->text(Date), keys.at(i).second, row->text(Time), number(Open),
                             number(High), number(Low), number(Close), number(Volume), m_strShownName,
                             m_strShownSymbolText, 0.0f, 1.0f, 0.0f);
        }
        file.Finish(true);
        written = !file.m_writeFailed;
    }
    if (!written) {
        const QString refusal = file.OpenFailure();
        UiPrompts::Message(this, QMessageBox::Critical,
                           QStringLiteral("Failed to store the price records in the file \"") + path
                               + QStringLiteral("\"! The file keeps the records it held.")
                               + (refusal.isEmpty() ? QString() : u'\n' + refusal));
        return false;
    }
    colourRows();
    m_bRecordsChanged = m_bRecordsSorted = false;
    Q_EMIT recordsChanged();
    return true;
}

void CRecordList::OnFindDate()
{
    CDlgFindRecord dialog(this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    QTreeWidgetItem *found = nullptr;
    colourRows();
    if (dialog.m_nMode == CDlgFindRecord::FindRecordNumber) {
        found = topLevelItem(TextHelpers::TextToInt(dialog.m_strRecordNumber) - 1);
    } else {
        const QString date = EngineTexts::FormatDateLocale(dialog.m_strDate.toInt());
        for (int i = 0; i < topLevelItemCount() && !found; ++i) {
            if (topLevelItem(i)->text(Date) == date)
                found = topLevelItem(i);
        }
        if (!found)
            UiPrompts::Message(this, QMessageBox::Critical,
                               QStringLiteral("There is no price record of the date ") + date + QStringLiteral(" in the list!"));
    }
    if (found)
        markRow(found);
}

int CRecordList::NumberRecordRows()
{
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i)
        topLevelItem(i)->setText(Number, QString::number(i + 1));
    return n;
}

void CRecordList::OnInsertRow()
{
    QTreeWidgetItem *mark = currentItem();
    const int at = mark ? indexOfTopLevelItem(mark) + 1 : 0;
    // A text file's rows show and store their dates as the file writes them, so the new row's
    // date takes the file's form; a user's short date would be written to the file as it reads.
    const QString today = TextHelpers::TodayText();
    QString date = EngineTexts::FormatDateLocale(today.toInt());
    if (m_shownFrom == Source::Text) {
        const QString pattern = CQuoteTextFile().m_format.m_strDateFormat;
        date = pattern.isEmpty() ? today : DateTimeTexts::FormatDateByTokens(pattern, today);
    }
    auto *row = newRow({QString(), date, QStringLiteral("00:00:00"),
                        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                        QStringLiteral("0"), QString()});
    insertTopLevelItem(at, row);
    setCurrentItem(topLevelItem(topLevelItemCount() - 1));
    NumberRecordRows();
    colourRows();
    FitColumns();
    changed();
}

void CRecordList::OnDeleteRows()
{
    const QList<QTreeWidgetItem *> rows = selectedItems();
    if (rows.isEmpty())
        return;
    qDeleteAll(rows);
    NumberRecordRows();
    colourRows();
    changed();
}

void CRecordList::OnSortRecords(bool removeDuplicates)
{
    // Edits that were not stored stay in the list, as the user was told; reading the sorted
    // file back would drop them.
    if (!StoreEditedRecords())
        return;
    CMetaStockWriter writer;
    int32_t error = writer.OpenDirectory(m_strShownFolder);
    if (error >= 0)
        error = writer.FindSecurity(m_strShownSymbol);
    if (error >= 0)
        error = writer.SortRecords(removeDuplicates);
    if (error < 0) {
        UiPrompts::Message(this, QMessageBox::Information, MetaStockFailureText(error));
        return;
    }
    writer.CloseDirectory();
    ShowMetaStockRecords(m_strShownItemText, QString(), m_strShownFolder);
}

void CRecordList::OnColumnClick(int column)
{
    m_bSortAscending = !m_bSortAscending;
    QList<QTreeWidgetItem *> rows;
    while (topLevelItemCount() > 0)
        rows << takeTopLevelItem(0);
    const auto key = [column](const QTreeWidgetItem *row) -> double {
        if (column == Date)
            return dateOfRow(row);
        if (column == Time)
            return timeOfRow(row);
        return valueOfCell(row, column);
    };
    const bool ascending = m_bSortAscending;
    std::stable_sort(rows.begin(), rows.end(), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return ascending ? key(a) < key(b) : key(b) < key(a);
    });
    addTopLevelItems(rows);
    colourRows();
    m_bRecordsSorted = true;
    changed();
}

void CRecordList::OnCellClicked(QTreeWidgetItem *item, int column)
{
    if (!item || column < Date || column > OpenInterest)
        return;
    CDlgEnterValue dialog(item->text(column), this);
    if (runDialog(dialog) != QDialog::Accepted || dialog.m_strValue == item->text(column))
        return;
    const QString oldText = item->text(column);
    const QVariant oldValue = item->data(column, StoredRole);
    // The cell is written as typed from now on.
    item->setText(column, dialog.m_strValue);
    item->setData(column, StoredRole, QVariant());
    if (column >= Open && column <= Close && !spanPrices(item)) {
        item->setText(column, oldText);
        item->setData(column, StoredRole, oldValue);
        return;
    }
    FitColumns();
    changed();
}

bool CRecordList::spanPrices(QTreeWidgetItem *row)
{
    // As a download stores a bar: High and Low span every price given. A price of 0 is none
    // given (a file without opens, a price of a new row not typed yet), but a High or Low of 0
    // beside a given price is no span: it is widened like any other, in a new row as in an old.
    const int columns[] = {Open, High, Low, Close};
    int topColumn = valueOfCell(row, High) != 0 ? High : -1;
    int bottomColumn = valueOfCell(row, Low) != 0 ? Low : -1;
    for (const int c : columns) {
        const double value = valueOfCell(row, c);
        if (value == 0)
            continue;
        if (topColumn < 0 || value > valueOfCell(row, topColumn))
            topColumn = c;
        if (bottomColumn < 0 || value < valueOfCell(row, bottomColumn))
            bottomColumn = c;
    }
    if (topColumn < 0)
        return true;
    if (topColumn == High && bottomColumn == Low)
        return true;
    const QString topText = row->text(topColumn), bottomText = row->text(bottomColumn);
    const QVariant topValue = row->data(topColumn, StoredRole), bottomValue = row->data(bottomColumn, StoredRole);
    const QString question = QStringLiteral("The prices of the record of ") + row->text(Date)
        + QStringLiteral(" contradict each other: its High must not be below its Open, Low or Close, its Low not "
                         "above its Open, High or Close, and neither of them 0.\n\nDo you want High and Low widened to ")
        + topText + QStringLiteral(" and ") + bottomText
        + QStringLiteral(", as a download stores such a record? No keeps the value the cell had.");
    if (UiPrompts::Message(this, QMessageBox::Warning, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    row->setText(High, topText);
    row->setData(High, StoredRole, topValue);
    row->setText(Low, bottomText);
    row->setData(Low, StoredRole, bottomValue);
    return true;
}

void CRecordList::FitColumns()
{
    // Each column as wide as its widest text: the longest text of a column of numbers is its
    // widest, and one measure per column keeps long files quick.
    for (int c = 0; c < ColumnCount; ++c) {
        // The heading's text with the margins the style gives it on both sides.
        int width = header()->fontMetrics().horizontalAdvance(headerItem()->text(c))
                    + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header()) + 8;
        QTreeWidgetItem *longest = nullptr;
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = topLevelItem(i);
            if (!longest || row->text(c).size() > longest->text(c).size())
                longest = row;
        }
        if (longest && !longest->text(c).isEmpty())
            width = std::max(width, sizeHintForIndex(indexFromItem(longest, c)).width() + 6);
        setColumnWidth(c, width);
    }
}

void CRecordList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Down && currentItem()) {
        if (QTreeWidgetItem *below = itemBelow(currentItem()))
            setCurrentItem(below);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
