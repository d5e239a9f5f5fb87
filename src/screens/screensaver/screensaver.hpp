// The screensaver: when Play mode has sat idle long enough, a slideshow of the library's downloaded
// backgrounds and screenshots, one every 8 seconds, until the next input action. Here: when it
// starts, stepping through its pictures, and ending it; the jobs are in screensaver_jobs.hpp.
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// How long each picture stays.
inline constexpr std::chrono::seconds SCREENSAVER_PICTURE_TIME{8};

/// Starts the repeating 5-second idle check.
void start_screensaver_timer(UiState& state);

/// The idle check's tick: when the screensaver is due (ui/ticks.hpp), marks it asked for and starts
/// the job that chooses its pictures.
void screensaver_check();

/// What any input action does first: when the screensaver is asked for or showing, it ends it
/// (pictures dropped, picture timer stopped, overlay gone) and says so, and that action does
/// nothing else.
bool end_screensaver(UiState& state);

/// The pictures job's continuation: an input that came meanwhile drops the list; an empty list
/// ends the attempt and starts a fresh idle period; otherwise the slideshow shows its first picture
/// at once and then one every 8 seconds.
void screensaver_start(UiState& state, std::vector<std::filesystem::path> pictures);

/// Starts decoding the next picture of the list, in list order, round and round.
void screensaver_next_picture(UiState& state);

/// The 8-second picture timer's tick.
void screensaver_picture_tick();

}  // namespace velto::screens
