// The Downloads page's lines, sizes and times, the art run's progress line and its closing message.
#include "screens/art/art_texts.hpp"

#include <gtest/gtest.h>

namespace velto::screens {
namespace {

// Pins the wording and arithmetic of the art texts through tables of inputs and exact expected
// strings, with no window, network or library involved. Size and time rounding come first, because
// the kind rows build their sentences from the same figures. The progress and closing tests fill a
// steam::ArtProgress by hand and check which sentence its fields select. Ticks and counts are
// positional and share one order, covers first and screenshots last.
constexpr ArtTicks ALL{true, true, true, true, true};
constexpr ArtTicks COVERS{true, false, false, false, false};
constexpr ArtTicks SHOTS{false, false, false, false, true};

TEST(ArtTexts, SizesAndTimes) {
    // Input is in KB, with rows on both sides of each unit change. From 1024 KB the text gives
    // whole megabytes, cut down and not rounded: 1800 / 1024 is 1.76 and reads "1 MB". From
    // 1,048,576 KB it gives gigabytes with one decimal.
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0 KB"},      {900, "900 KB"},         {1023, "1023 KB"},      {1024, "1 MB"},        {1800, "1 MB"},
        {320'000, "312 MB"}, {1'048'575, "1023 MB"}, {1'048'576, "1.0 GB"}, {1'080'000, "1.0 GB"}, {1'572'864, "1.5 GB"},
    };
    for (auto [kb, text] : sizes) EXPECT_EQ(art_size_text(kb), text) << kb;
    // Zero still reads as a minute. Past an hour, a remainder under five minutes is left out, so
    // 62 reads "about 1 hour" while 65 keeps its 5 minutes.
    const std::pair<std::uint64_t, const char*> times[] = {
        {0, "about a minute"},      {1, "about a minute"},   {2, "about 2 minutes"},           {59, "about 59 minutes"},
        {60, "about 1 hour"},       {62, "about 1 hour"},    {65, "about 1 hour 5 minutes"},   {119, "about 1 hour 59 minutes"},
        {120, "about 2 hours"},     {124, "about 2 hours"},  {125, "about 2 hours 5 minutes"}, {600, "about 10 hours"},
    };
    for (auto [minutes, text] : times) EXPECT_EQ(art_time_text(minutes), text) << minutes;
    // The slower of 3072 KB and 8 files a second, rounded up to whole minutes.
    EXPECT_EQ(art_download_minutes(1'080'000, 6000), 13u);
    // Here too the file rate decides: 1000 / 8 is 125 seconds against about 104 for the size, and
    // 125 seconds round up to 3 minutes.
    EXPECT_EQ(art_download_minutes(320'000, 1000), 3u);
    // 184,320 KB at 3072 KB a second is exactly 60 seconds, so it stays at one minute; one KB
    // more, in the next check, starts a second.
    EXPECT_EQ(art_download_minutes(184'320, 1), 1u);
    EXPECT_EQ(art_download_minutes(184'321, 1), 2u);
    EXPECT_EQ(art_download_minutes(0, 0), 0u);
}

TEST(ArtTexts, KindRowsByCountsAndTicks) {
    // cover_line is compared with lines[0] alone, whatever is ticked; the other four lines are
    // checked after the loop.
    struct Case {
        const char* name;
        ArtCounts counts;
        ArtTicks ticks;
        const char* cover_line;
        const char* summary;
        std::uint64_t total;
    };
    // Sizes are estimates, count times a fixed size per kind: 10 covers at 180 KB make 1800 KB,
    // shown as 1 MB. The summary and total add up ticked kinds only, so 7 unticked covers keep
    // their line but count for nothing. In the last row 60,000 files at 8 a second need 7500
    // seconds, or 125 minutes, longer than the 6250 seconds their 19,200,000 KB take.
    const Case cases[] = {
        {"nothing left", {0, 0, 0, 0, 0}, ALL, "Tall box art. Nothing left to download.", "Nothing to download for what's ticked.", 0},
        {"10 covers", {10, 0, 0, 0, 0}, COVERS, "Tall box art. 10 files, about 1 MB.",
         "Ticked: 10 files, about 1 MB. That takes about a minute on a typical connection.", 10},
        {"5 covers", {5, 0, 0, 0, 0}, COVERS, "Tall box art. 5 files, about 900 KB.",
         "Ticked: 5 files, about 900 KB. That takes about a minute on a typical connection.", 5},
        {"6,000 covers", {6000, 0, 0, 0, 0}, COVERS, "Tall box art. 6,000 files, about 1.0 GB.",
         "Ticked: 6,000 files, about 1.0 GB. That takes about 13 minutes on a typical connection.", 6000},
        {"1,000 screenshots", {0, 0, 0, 0, 1000}, SHOTS, "Tall box art. Nothing left to download.",
         "Ticked: 1,000 files, about 312 MB. That takes about 3 minutes on a typical connection.", 1000},
        {"unticked kinds still get lines", {7, 3, 0, 0, 0}, SHOTS, "Tall box art. 7 files, about 1 MB.",
         "Nothing to download for what's ticked.", 0},
        {"hours", {0, 0, 0, 0, 60'000}, SHOTS, "Tall box art. Nothing left to download.",
         "Ticked: 60,000 files, about 18.3 GB. That takes about 2 hours 5 minutes on a typical connection.", 60'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArtKindRows rows = art_kind_rows(c.counts, c.ticks);
        EXPECT_EQ(rows.lines[0], c.cover_line);
        EXPECT_EQ(rows.summary, c.summary);
        EXPECT_EQ(rows.ticked_total, c.total);
    }
    // A different count for each kind makes a swapped field show up in the text. The lines also
    // fix the size per file: 100 KB wide, 240 KB for scenes, 60 KB for logos and 320 KB for
    // screenshots, where 5 make 1600 KB, cut to 1 MB.
    const ArtKindRows rows = art_kind_rows({1, 2, 3, 4, 5}, ALL);
    EXPECT_EQ(rows.lines[1], "Wide store art. 2 files, about 200 KB.");
    EXPECT_EQ(rows.lines[2], "Large scenes for the details screen. 3 files, about 720 KB.");
    EXPECT_EQ(rows.lines[3], "Game title logos. 4 files, about 240 KB.");
    EXPECT_EQ(rows.lines[4], "Pictures from inside each game. 5 files, about 1 MB.");
    EXPECT_EQ(rows.ticked_total, 15u);

    // Before counting, the lines give the size per game and the total stays 0.
    const ArtKindRows uncounted = art_kind_rows_uncounted();
    EXPECT_EQ(uncounted.lines[0], "About 180 KB a game.");
    EXPECT_EQ(uncounted.lines[4], "About 320 KB a game.");
    EXPECT_EQ(uncounted.summary, "Counting what's left to download…");
    EXPECT_EQ(uncounted.ticked_total, 0u);
}

TEST(ArtTexts, ProgressLineByStage) {
    // One object is carried through all the stages, so each check builds on the fields set before
    // it. With both totals at zero no stage has begun.
    steam::ArtProgress progress;
    EXPECT_EQ(art_progress_line(progress), "Looking up art on Steam…");
    progress.info_total = 1500;
    progress.info_done = 20;
    EXPECT_EQ(art_progress_line(progress), "Getting game info from Steam: 20 of 1,500 games.");
    // The info count is complete and a picture total is known, so the line moves on to pictures
    // although info_total is still 1500.
    progress.info_done = 1500;
    progress.total = 3310;
    progress.done = 1204;
    EXPECT_EQ(art_progress_line(progress), "Downloading art: 1,204 of 3,310 pictures. Steam has no picture for 0. 0 failed.");
    progress.missing = 2;
    progress.failed = 1001;
    EXPECT_EQ(art_progress_line(progress), "Downloading art: 1,204 of 3,310 pictures. Steam has no picture for 2. 1,001 failed.");
}

TEST(ArtTexts, ClosingMessageByFirstRuleThatHolds) {
    struct Case {
        const char* name;
        bool stop;
        // Six neighbouring fields of one type: values in the wrong order would still compile, so
        // rows must follow this order exactly.
        std::uint64_t total, saved, missing, failed, from_cache, from_grid;
        bool refused;
        ArtRunEnd end;
        ArtClosing closing;
    };
    // The first member holds an error text, the second the number of games imported; either may be
    // empty.
    const ArtRunEnd ok{};
    const ArtRunEnd failed{"the library is locked", std::nullopt};
    const ArtRunEnd imported{std::nullopt, 12};
    // Several rows satisfy more than one rule, which fixes their order: an error beats a stop and
    // an import, a stop beats an import, and an import beats "up to date" even with a total of 0.
    // The retry sentence needs a failed count above zero. The closing's flag is true for the
    // finished import alone.
    const Case cases[] = {
        {"import stopped", true, 9, 4, 0, 0, 0, 0, false, imported, {"Stopped. 4 pictures saved. Check again later to finish.", false}},
        {"import done", false, 0, 0, 0, 0, 0, 0, false, imported,
         {"Added 12 games and got their info. Tick the pictures you want, then press Download.", true}},
        {"import failed", false, 0, 0, 0, 0, 0, 0, false, {"no network", 12}, {"Download stopped: no network", false}},
        {"error before stop", true, 5, 1, 0, 0, 0, 0, false, failed, {"Download stopped: the library is locked", false}},
        {"stopped", true, 50, 1234, 0, 0, 0, 0, false, ok, {"Stopped. 1,234 pictures saved. Check again later to finish.", false}},
        {"nothing to do", false, 0, 0, 0, 0, 0, 0, false, ok, {"All your art is up to date.", false}},
        {"done clean", false, 10, 8, 2, 0, 0, 0, false, ok, {"Done: 8 pictures saved. No picture anywhere for 2. 0 failed.", false}},
        {"done with failures", false, 10, 5, 2, 3, 0, 0, false, ok,
         {"Done: 5 pictures saved. No picture anywhere for 2. 3 failed. Check again later to retry the failed ones.", false}},
        {"done with local sources and a refused key", false, 10, 10, 0, 0, 3, 1, true, ok,
         {"Done: 10 pictures saved. No picture anywhere for 0. 0 failed. 3 came from the Steam app's copies and 1 from "
          "SteamGridDB. SteamGridDB turned down its key, so check it under More art.",
          false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh progress for each row keeps counts and flags from leaking into the next.
        steam::ArtProgress p;
        p.stop = c.stop;
        p.total = c.total;
        p.saved = c.saved;
        p.missing = c.missing;
        p.failed = c.failed;
        p.from_steam_cache = c.from_cache;
        p.from_steamgriddb = c.from_grid;
        p.steamgriddb_refused = c.refused;
        // Compares the whole closing, so a right message with the wrong flag still fails.
        EXPECT_EQ(art_closing_message(p, c.end), c.closing);
    }
}

}  // namespace
}  // namespace velto::screens
