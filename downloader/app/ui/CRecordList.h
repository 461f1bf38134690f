#pragma once

#include <QTreeWidget>

#include <functional>

struct QuoteListFields;

// The main window's grid of one security's price records, read from its MetaStock folder or
// its text quote file; cells edit in place, rows are inserted, deleted and sorted, and the
// whole grid is written back on request.
class CRecordList : public QTreeWidget
{
    Q_OBJECT

public:
    enum Column { Number, Date, Time, Open, High, Low, Close, Volume, OpenInterest, ColumnCount };

    explicit CRecordList(QWidget *parent = nullptr);

    // False when the records could not be listed; the reason has been shown. A security that its
    // folder or text file does not hold yet still takes typed rows, stored where the view looked.
    bool ShowMetaStockRecords(const QString &itemText, const QString &listPath, const QString &folder);
    // The file is the one the downloads of the list store the security in (of the first interval
    // whose file is there); of a file several securities share, its lines alone are shown, and
    // a store replaces them alone.
    bool ShowTextRecords(const QString &itemText, const QuoteListFields &list);
    // Writes the rows back, in date order, when they were changed: into the MetaStock security or
    // the text file that the view filled them from, whatever the format option says by now. A
    // shown security the folder does not hold is created under the symbol and name of its tree
    // text. False when the rows were not stored (declined, failed or cancelled); true also when
    // nothing was to be stored.
    bool StoreEditedRecords();
    // Empties the grid; it then shows no security's records and stores nothing.
    void Clear();

    // Where the rows on display came from, and so where a store writes them.
    enum class Source { Nothing, MetaStock, Text };
    Source ShownFrom() const { return m_shownFrom; }

    void OnFindDate();
    void OnInsertRow();
    void OnDeleteRows();
    // The library's sort of the shown security's records, or its removal of repeated dates.
    void OnSortRecords(bool removeDuplicates);
    void OnColumnClick(int column);
    void OnCellClicked(QTreeWidgetItem *item, int column);
    int NumberRecordRows();
    // Each column as wide as its heading and its widest cell.
    void FitColumns();

    static QString FloatToText(double value, int digits);
    static QString VolumeToText(float volume);
    static QString TimeToText(int hhmmss);
    // The user's short date back to YYYYMMDD; 0 when the text is no date.
    static int ParseShortDate(const QString &text);

    // Asked when the folder holds no records and a list is known: true when the download ran.
    std::function<bool(const QString &listPath)> m_offerDownload;
    // Runs the Enter Value and Find Record dialogs; a test may answer them itself.
    std::function<int(QDialog &dialog)> m_runDialog;

    QString m_strShownFolder;
    QString m_strShownItemText;
    QString m_strShownSymbol;
    QString m_strShownDataFile;
    QString m_strShownTextFile;
    // The name and symbol text (symbol, "|", download symbol) the text file's records are
    // written with, and whether the file is shared by several securities.
    QString m_strShownName;
    QString m_strShownSymbolText;
    bool m_bShownShared = false;
    bool m_bRecordsChanged = false;
    bool m_bRecordsSorted = false;
    bool m_bSortAscending = false;

Q_SIGNALS:
    void dateRangeChanged(const QString &text);
    void recordsChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void colourRows();
    void markRow(QTreeWidgetItem *item);
    void changed();
    int runDialog(QDialog &dialog);
    bool storeMetaStock();
    bool storeText();
    // Asks to widen High and Low when a row's prices contradict each other; false when refused.
    bool spanPrices(QTreeWidgetItem *row);
    QTreeWidgetItem *m_markedRow = nullptr;
    Source m_shownFrom = Source::Nothing;
};
