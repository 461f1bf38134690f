#pragma once

#include "charting/formats/PrintBar.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/RtError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariantList>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class LinePrinter;

// Reads the rows of an export's selection on threads of their own, each through a connection
// of its own, while the export writes the rows read before. The selection comes in parts,
// consecutive stretches of its order (charts by ranges of their codes): the threads read the
// next parts at once and the rows are handed over part after part, each in the order of its
// statement, so they come as one statement over the whole selection gives them. Given a
// printer, the threads print each row's line as well (for a format whose lines need no test
// of the chart). A failure of the engine ends the rows and is kept as the status.
class ExportRowReader
{
public:
    // One part: a statement and its values. Columns: name, code, chart id, day number, open,
    // high, low, close, volume.
    struct Part
    {
        QString sql;
        QVariantList values;
    };
    // A chart's texts, shared by its rows of one batch.
    struct ChartText
    {
        QString code;
        std::optional<QString> name;
    };
    // One bar; a price or volume absent from the row has its bit in nulls.
    struct Row
    {
        enum : uint8_t { NoOpen = 1, NoHigh = 2, NoLow = 4, NoClose = 8, NoVolume = 16 };
        const ChartText *text = nullptr;
        int32_t chartId = 0;
        uint8_t nulls = 0;
        QDate date;
        float open = 0, high = 0, low = 0, close = 0;
        double volume = 0;
        uint32_t lineEnd = 0;    // where its printed line ends in the batch's lines
    };

    ExportRowReader() = default;
    ~ExportRowReader();
    ExportRowReader(const ExportRowReader &) = delete;
    ExportRowReader &operator=(const ExportRowReader &) = delete;

    // The threads for a selection of so many parts: one for a single part.
    static int threadsFor(size_t parts);

    // Opens the database once for each thread, prepares the first part and starts reading.
    // printer: prints the lines unscaled, used on the threads (nullptr: none printed); it must
    // stay as it is until stop().
    RtStatus start(const QString &dbName, std::vector<Part> parts, const LinePrinter *printer);
    // Stops the reading and waits for the threads.
    void stop();

    // The next row, valid until the next call; nullptr at the end (status() tells why).
    const Row *next()
    {
        if (m_batch && m_at < m_batch->rows.size())
            return &m_batch->rows[m_at++];
        return nextBatch();
    }
    const RtStatus &status() const { return m_status; }
    // The printed line of the row last handed out (with a printer only).
    QByteArrayView line(const Row *row) const
    {
        const uint32_t begin = row == m_batch->rows.data() ? 0 : row[-1].lineEnd;
        return QByteArrayView(m_batch->lines.constData() + begin, row->lineEnd - begin);
    }

private:
    struct Batch
    {
        std::vector<ChartText> texts;
        std::vector<Row> rows;
        QByteArray lines;
    };
    struct PartState
    {
        std::deque<std::unique_ptr<Batch>> batches;   // read, in order
        bool ended = false;
        RtStatus status;
    };

    const Row *nextBatch();
    void launch();
    void readLoop(JetDatabase &db);
    RtStatus readPart(JetDatabase &db, size_t part);
    // Hands a full batch of a part over; false when the reading is to stop.
    bool handOver(size_t part, std::unique_ptr<Batch> &batch);
    std::unique_ptr<Batch> freshBatch();

    std::vector<Part> m_parts;
    const LinePrinter *m_printer = nullptr;
    std::vector<std::unique_ptr<JetDatabase>> m_connections;   // one for each thread
    std::vector<std::thread> m_threads;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PartState> m_state;
    size_t m_nextPart = 0;       // the next part a thread takes
    size_t m_current = 0;        // the part being handed out
    std::vector<std::unique_ptr<Batch>> m_spent;  // handed out before, for reuse
    bool m_stopping = false;

    // The consumer's side.
    std::unique_ptr<Batch> m_batch;
    size_t m_at = 0;
    bool m_finished = false;
    RtStatus m_status;
};
