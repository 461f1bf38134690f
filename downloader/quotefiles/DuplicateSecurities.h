#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class SymbolListFiles;

// Finds the securities of a portfolio that a symbol list holds while an earlier list of the
// portfolio already holds their symbol, removes such occurrences from their list and folder,
// and exports them with their last price and volume. Price records are not compared.
class DuplicateSecurities
{
public:
    using Step = std::function<void()>;

    explicit DuplicateSecurities(SymbolListFiles &files) : m_files(files) {}

    // Rows are "symbol - list path"; occurrences "list path | symbol". Each later occurrence
    // comes with the one of the first list that held the symbol. onList runs once per list.
    void FindDuplicates(const QString &portfolioFile, const Step &onList = {});
    const QStringList &RowTexts() const { return m_rows; }
    const QStringList &Occurrences() const { return m_occurrences; }

    // Removes the security of a row from its list and deletes it from the list's MetaStock
    // folder; false (nothing changed) when the row's list cannot be read.
    bool RemoveRow(const QString &rowText);

    // The list path of a row: the text after " - ".
    static QString RowListPath(const QString &rowText);
    // The exchange column: the list's file name without extension, the letter ranges removed.
    static QString ExchangeOf(const QString &listPath);
    // "12,50": two decimals with a comma.
    static QString ExportNumber(double value);

    // Sorts the occurrences without regard to case (equal texts keep their order) and writes the
    // export, header first, lines ended by CR LF. onText runs once per occurrence.
    bool Export(QIODevice &device, const Step &onText = {});

    static const QString ExportHeader;

private:
    SymbolListFiles &m_files;
    QStringList m_rows;
    QStringList m_occurrences;
};
