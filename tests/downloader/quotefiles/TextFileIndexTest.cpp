#include "downloader/quotefiles/TextFileIndex.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QByteArray indexedLayout = "symbol,date";

// The spans of a file of "<key> <day>" lines, as a writer's reading of it gives them.
std::optional<TextFileIndex::Spans> spansOfLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TextFileIndex::Spans spans;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2)
            continue;
        const int64_t day = fields.at(1).toLongLong();
        auto at = spans.find(QString::fromLatin1(fields.at(0)));
        if (at == spans.end())
            spans.insert(QString::fromLatin1(fields.at(0)), {day, day});
        else
            *at = {std::min(at->first, day), std::max(at->second, day)};
    }
    return spans;
}

void appendLine(const QString &path, const QByteArray &line)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(line), line.size());
}

// The file's modification time set back an hour: a stamp no later than the index's, which the
// racy-stamp rule would not catch.
void stampAnHourEarlier(const QString &path)
{
    struct stat status{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    struct timespec times[2] = {status.st_atim, status.st_mtim};
    times[1].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// An index kept to be written later (once a run has written all of a file's data) describes
// the file as its writer left it, under the file's lock. Where the file is not that file when the
// index is written (another writer appended since, or the writer's lines were taken but a write
// failed before it settled them), nothing is written that a later reader could trust: it reads
// the file and finds every security's lines there.
TEST(TextFileIndexTest, AnIndexWrittenLateNeverDescribesAFileItDidNotSee)
{
    const struct
    {
        const char *name;
        std::function<void(TextFileIndex &index, const QString &path)> between;
    } cases[] = {
        {"another writer appends after the writer settled its lines",
         [](TextFileIndex &index, const QString &path) {
             appendLine(path, "B 20\n");
             index.Take(u"B"_qs, {20, 20});
             index.Settle();
             appendLine(path, "C 30\n");
             stampAnHourEarlier(path);
         }},
        {"the writer's line is taken, its write fails and is taken back",
         [](TextFileIndex &index, const QString &path) {
             index.Take(u"B"_qs, {20, 20});
             // A write cut short and cut back changes the file's stamp, not its size.
             stampAnHourEarlier(path);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"ALL.TXT"_qs);
        appendLine(path, "A 10\n");
        stampAnHourEarlier(path);
        TextFileIndex index;
        index.Load(path, indexedLayout, [&path] { return spansOfLines(path); });
        ASSERT_TRUE(index.WasRead());
        c.between(index, path);
        EXPECT_EQ(index.Save(), QString());

        TextFileIndex later;
        later.Load(path, indexedLayout, [&path] { return spansOfLines(path); });
        EXPECT_TRUE(later.WasRead());
        EXPECT_EQ(later.SpanOf(u"A"_qs), (TextFileIndex::Span{10, 10}));
        EXPECT_EQ(later.SpanOf(u"B"_qs).has_value(), QFile(path).size() > 5);
        if (QFile(path).size() > 10) {
            EXPECT_EQ(later.SpanOf(u"C"_qs), (TextFileIndex::Span{30, 30}));
        }
    }
}

} // namespace
