// The art pages' and the art run's texts.
#include "screens/art/art_texts.hpp"

#include "ui/text_formats.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace velto::screens {

namespace {

using ui::format_count;

// Matched by index with the counts, the ticks and ART_KIND_KB, so a change of order has to be made
// in all of them.
constexpr std::array<std::string_view, PICTURE_KINDS> LINE_NAMES{
    "Tall box art", "Wide store art", "Large scenes for the details screen", "Game title logos",
    "Pictures from inside each game"};

constexpr std::uint64_t KB_PER_MB = 1024;
constexpr std::uint64_t KB_PER_GB = 1024 * 1024;
// 3072 KB a second and 8 files a second, in a minute.
constexpr std::uint64_t KB_PER_MINUTE = 3072 * 60;
constexpr std::uint64_t FILES_PER_MINUTE = 8 * 60;

// Rounds up without computing a + b - 1, which could overflow: 480 / 480 gives 1, 481 / 480 gives
// 2, and 0 gives 0. `b` must not be zero.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Relaxed reads promise no order between counters, so numbers in one progress line may come from
// slightly different moments. That is enough for display, but not for deciding whether other data
// is ready.
std::uint64_t load(const std::atomic<std::uint64_t>& counter) { return counter.load(std::memory_order_relaxed); }

}  // namespace

// Whole megabytes are cut down, not rounded: 2047 KB reads "1 MB". Gigabytes are worked out from
// those whole megabytes: 1600000 KB is 1562 MB, and 1562 / 1024 prints as "1.5 GB".
std::string art_size_text(std::uint64_t kilobytes) {
    if (kilobytes >= KB_PER_GB) return fmt::format("{:.1f} GB", static_cast<double>(kilobytes / KB_PER_MB) / 1024.0);
    if (kilobytes >= KB_PER_MB) return fmt::format("{} MB", kilobytes / KB_PER_MB);
    return fmt::format("{} KB", kilobytes);
}

// The slower of the two limits decides, size or number of files. For 100000 KB in 1000 files, size
// needs 1 minute and the files 3, so the answer is 3.
std::uint64_t art_download_minutes(std::uint64_t kilobytes, std::uint64_t files) {
    // The rounded-up maximum is the maximum of the rounded-up values, and whole numbers stay exact.
    return std::max(ceil_div(kilobytes, KB_PER_MINUTE), ceil_div(files, FILES_PER_MINUTE));
}

// Zero also reads "about a minute". Past an hour, a rest under 5 minutes is dropped: 124 gives
// "about 2 hours" and 125 gives "about 2 hours 5 minutes". The plural "minutes" therefore fits
// wherever a number is printed.
std::string art_time_text(std::uint64_t minutes) {
    if (minutes <= 1) return "about a minute";
    if (minutes < 60) return fmt::format("about {} minutes", minutes);
    const std::uint64_t rest = minutes % 60;
    const std::string hours = minutes < 120 ? std::string("1 hour") : fmt::format("{} hours", minutes / 60);
    if (rest < 5) return "about " + hours;
    return fmt::format("about {} {} minutes", hours, rest);
}

// Sizes are estimates, the count times a fixed size for the kind, not measured from the files.
ArtKindRows art_kind_rows(const ArtCounts& counts, const ArtTicks& ticks) {
    ArtKindRows rows;
    std::uint64_t kilobytes = 0;
    for (std::size_t i = 0; i < PICTURE_KINDS; ++i) {
        const std::uint64_t size = counts[i] * ART_KIND_KB[i];
        rows.lines[i] = counts[i] == 0
                            ? fmt::format("{}. Nothing left to download.", LINE_NAMES[i])
                            : fmt::format("{}. {} files, about {}.", LINE_NAMES[i], format_count(counts[i]), art_size_text(size));
        // An unticked kind keeps its line but adds nothing to the totals.
        if (!ticks[i]) continue;
        rows.ticked_total += counts[i];
        kilobytes += size;
    }
    // Zero covers both cases, nothing ticked and nothing left among the ticked kinds.
    rows.summary = rows.ticked_total == 0
                       ? std::string("Nothing to download for what's ticked.")
                       : fmt::format("Ticked: {} files, about {}. That takes {} on a typical connection.",
                                     format_count(rows.ticked_total), art_size_text(kilobytes),
                                     art_time_text(art_download_minutes(kilobytes, rows.ticked_total)));
    return rows;
}

ArtKindRows art_kind_rows_uncounted() {
    ArtKindRows rows;
    for (std::size_t i = 0; i < PICTURE_KINDS; ++i) rows.lines[i] = fmt::format("About {} KB a game.", ART_KIND_KB[i]);
    rows.summary = "Counting what's left to download…";
    return rows;
}

// Reports the first stage that applies: game info while some is outstanding, then pictures once
// their total is known. With info at 0 of 0 and no total yet, neither applies and the last text is
// used.
std::string art_progress_line(const steam::ArtProgress& progress) {
    const std::uint64_t info_done = load(progress.info_done);
    const std::uint64_t info_total = load(progress.info_total);
    if (info_done < info_total)
        return fmt::format("Getting game info from Steam: {} of {} games.", format_count(info_done), format_count(info_total));
    const std::uint64_t total = load(progress.total);
    if (total != 0)
        return fmt::format("Downloading art: {} of {} pictures. Steam has no picture for {}. {} failed.",
                           format_count(load(progress.done)), format_count(total), format_count(load(progress.missing)),
                           format_count(load(progress.failed)));
    return "Looking up art on Steam…";
}

// The order of the tests sets which outcome wins: an import without an error comes first, then an
// error, then a stop, then the plain results. An import that failed is thus reported as an error,
// and an error hides a stop. The flag returned is true only for an import that was neither stopped
// nor failed.
ArtClosing art_closing_message(const steam::ArtProgress& progress, const ArtRunEnd& end) {
    const bool stopped = progress.stop.load();
    const std::uint64_t saved = load(progress.saved);
    const std::string stopped_text = fmt::format("Stopped. {} pictures saved. Check again later to finish.", format_count(saved));
    // Tests whether a number is present, not its size, so an import that added 0 games still gets
    // the import message.
    if (end.import_added && !end.error) {
        if (stopped) return {stopped_text, false};
        return {fmt::format("Added {} games and got their info. Tick the pictures you want, then press Download.",
                            format_count(*end.import_added)),
                true};
    }
    if (end.error) return {"Download stopped: " + *end.error, false};
    if (stopped) return {stopped_text, false};
    if (load(progress.total) == 0) return {"All your art is up to date.", false};
    const std::uint64_t failed = load(progress.failed);
    std::string message = fmt::format("Done: {} pictures saved. No picture anywhere for {}. {} failed.", format_count(saved),
                                      format_count(load(progress.missing)), format_count(failed));
    if (failed != 0) message += " Check again later to retry the failed ones.";
    const std::uint64_t from_cache = load(progress.from_steam_cache);
    const std::uint64_t from_grid = load(progress.from_steamgriddb);
    // Left out when neither source gave anything; when one did, the other is shown as 0.
    if (from_cache + from_grid != 0)
        message += fmt::format(" {} came from the Steam app's copies and {} from SteamGridDB.", format_count(from_cache),
                               format_count(from_grid));
    if (progress.steamgriddb_refused.load()) message += " SteamGridDB turned down its key, so check it under More art.";
    return {std::move(message), false};
}

}  // namespace velto::screens
