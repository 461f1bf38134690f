/*
 * Pins the wording of the progress note and how the tray tip and window title are built from it.
 * Text makes the note from step, counts and end state; Tip and Title then combine it with the
 * program's name or fall back to their own text.
 */
#include "downloader/engine/DownloadProgressNote.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using DownloadProgressNote::End;

TEST(DownloadProgressNoteTest, TellsTheStepItsCountAndShareOrHowTheRunEnded)
{
    struct Case { const char *name; int step, done, total; End end; const char *expected; };
    // Shares round down, so 299 of 300 is 99% and only a full count reads 100%. Counts are held
    // within 0 and the total (7 of 5 reads 5 of 5, -1 reads 0), and a total of 0 drops them, which
    // avoids a division by zero. Steps 3 and 4 read as downloading, and an end state outranks the
    // step.
    const Case cases[] = {
        {"list phase",                 0, 0, 0,     End::Running,    "Downloading latest quotes"},
        {"downloading, none yet",      1, 0, 300,   End::Running,    "Downloading 0 of 300 (0%)"},
        {"downloading, share rounds down", 1, 2, 3, End::Running,    "Downloading 2 of 3 (66%)"},
        {"storing a series while downloading", 3, 150, 300, End::Running, "Downloading 150 of 300 (50%)"},
        {"after storing a series",     4, 299, 300, End::Running,    "Downloading 299 of 300 (99%)"},
        {"downloading, no total yet",  1, 0, 0,     End::Running,    "Downloading"},
        {"the bar's 16-bit top",       1, 65535, 65535, End::Running, "Downloading 65535 of 65535 (100%)"},
        {"a count past the total",     1, 7, 5,     End::Running,    "Downloading 5 of 5 (100%)"},
        {"a reset bar",                2, -1, 4,    End::Running,    "Storing 0 of 4 (0%)"},
        {"storing at the end",         2, 1, 2,     End::Running,    "Storing 1 of 2 (50%)"},
        {"no step",                    -1, 1, 2,    End::Running,    ""},
        {"finished",                   -1, 0, 0,    End::Finished,   "Download finished"},
        {"finished over a full bar",   2, 2, 2,     End::Finished,   "Download finished"},
        {"with errors",                -1, 0, 0,    End::WithErrors, "Download finished with errors"},
        {"cancelled",                  1, 3, 10,    End::Cancelled,  "Download canceled"},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, as all rows share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DownloadProgressNote::Text(c.step, c.done, c.total, c.end), QString::fromLatin1(c.expected));
    }
}

TEST(DownloadProgressNoteTest, TipAndTitleKeepTheirOwnTextsUntilThereIsANote)
{
    const QString caption = u"Downloading Quotes"_qs;
    // An empty note gives the bare program name as the tip and the unchanged caption as the title.
    EXPECT_EQ(DownloadProgressNote::Tip(QString()), u"Tickhaul"_qs);
    EXPECT_EQ(DownloadProgressNote::Title(QString(), caption), caption);
    const QString note = u"Downloading 36 of 300 (12%)"_qs;
    // The tip puts the program's name first, the title puts the note first.
    EXPECT_EQ(DownloadProgressNote::Tip(note), u"Tickhaul - Downloading 36 of 300 (12%)"_qs);
    EXPECT_EQ(DownloadProgressNote::Title(note, caption), u"Downloading 36 of 300 (12%) - Tickhaul"_qs);
}

} // namespace
