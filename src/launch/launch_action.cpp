// Choosing a game's action from its store copies.
#include "launch/launch_action.hpp"

#include "steam/web.hpp"

#include <algorithm>
#include <functional>

namespace velto::launch {

namespace {

using storage::LaunchTarget;

// Chooses what a game's button does by walking an ordered table of rules over its store copies:
// the first rule that some copy satisfies decides, so a rule's place outranks a copy's place in
// the list. The rules only build links and paths, and starting them is left to the caller. The two
// folder lookups read the same copies but put the folders Steam reported ahead of recorded ones.
// The table is the one piece of shared state, built on first use and only read afterwards.
bool numeric_key(std::string_view key) {
    return !key.empty() && std::ranges::all_of(key, [](char c) { return c >= '0' && c <= '9'; });
}

bool installed(const LaunchTarget& target) { return target.install_state == "installed"; }

// The label is kept as a view, so pass text that outlives the action, such as the PLAY and INSTALL
// constants.
LaunchAction link_action(std::string link, std::string_view label) { return {std::move(link), std::nullopt, label}; }

LaunchAction program_action(const std::string& program) { return {{}, std::filesystem::path(program), PLAY}; }

// Reads the program without testing for it, so it may only follow a rule that has checked
// has_value().
std::optional<LaunchAction> program_of(const LaunchTarget& target) {
    const std::string& program = *target.program;
    if (program.size() >= 6 && program.starts_with("shell:")) return link_action(program, PLAY);
    return program_action(program);
}

struct Rule {
    std::function<bool(const LaunchTarget&)> applies;
    std::function<std::optional<LaunchAction>(const LaunchTarget&)> action;
};

const std::vector<Rule>& rules() {
    // Order carries meaning. With an installed Epic copy and a Steam copy that is not installed,
    // the Epic rule wins with "Play" because the "Install" rules come later. The second Steam rule
    // need not test for "not installed", as the first has already taken the installed ones.
    static const std::vector<Rule> list{
        {[](const LaunchTarget& t) { return t.source == "Steam" && numeric_key(t.source_key) && installed(t); },
         [](const LaunchTarget& t) { return link_action("steam://run/" + t.source_key, PLAY); }},
        {[](const LaunchTarget& t) { return t.source == "Local" && !t.source_key.empty(); },
         [](const LaunchTarget& t) { return program_action(t.source_key); }},
        {[](const LaunchTarget& t) { return installed(t) && t.program.has_value(); }, program_of},
        {[](const LaunchTarget& t) { return t.source == "Epic" && installed(t); },
         [](const LaunchTarget& t) { return link_action(epic_launch_link(t.source_key, false), PLAY); }},
        {[](const LaunchTarget& t) { return t.source == "Steam" && numeric_key(t.source_key); },
         [](const LaunchTarget& t) { return link_action("steam://run/" + t.source_key, INSTALL); }},
        {[](const LaunchTarget& t) { return t.source == "Epic"; },
         [](const LaunchTarget& t) { return link_action(epic_launch_link(t.source_key, true), INSTALL); }},
        {[](const LaunchTarget& t) { return t.source == "GOG"; },
         [](const LaunchTarget& t) { return link_action("goggalaxy://openGameView/" + t.source_key, INSTALL); }},
    };
    return list;
}

}  // namespace

std::optional<std::filesystem::path> watch_folder_for_targets(
    std::span<const LaunchTarget> targets, const std::map<std::uint32_t, std::filesystem::path>& steam_folders) {
    const auto steam = std::ranges::find_if(targets, [](const LaunchTarget& t) {
        return t.source == "Steam" && installed(t) && steam::parse_decimal_u32(t.source_key).has_value();
    });
    if (steam != targets.end()) {
        // Only the first matching Steam copy is looked up. With installed copies 10 and 20 and a
        // map holding just 20, this goes on to the recorded folders, while
        // install_folder_for_targets returns the folder of 20. The dereference relies on the parse
        // tested in the search above.
        if (auto folder = steam_folders.find(*steam::parse_decimal_u32(steam->source_key)); folder != steam_folders.end())
            return folder->second;
    }
    const auto with_folder =
        std::ranges::find_if(targets, [](const LaunchTarget& t) { return installed(t) && t.folder.has_value(); });
    if (with_folder != targets.end()) return std::filesystem::path(*with_folder->folder);
    return std::nullopt;
}

std::optional<InstallFolder> install_folder_for_targets(
    std::span<const LaunchTarget> targets, const std::map<std::uint32_t, std::filesystem::path>& steam_folders) {
    for (const LaunchTarget& t : targets) {
        if (t.source != "Steam" || !installed(t)) continue;
        const auto app = steam::parse_decimal_u32(t.source_key);
        if (!app) continue;
        if (auto folder = steam_folders.find(*app); folder != steam_folders.end()) return InstallFolder{folder->second, t.source};
    }
    for (const LaunchTarget& t : targets)
        if (installed(t) && t.folder) return InstallFolder{std::filesystem::path(*t.folder), t.source};
    return std::nullopt;
}

std::optional<LaunchAction> launch_action_for_target(std::span<const LaunchTarget> targets) {
    for (const Rule& rule : rules()) {
        // Each rule sees the whole list before the next is tried, and among copies that satisfy
        // the same rule the earliest wins.
        const auto found = std::ranges::find_if(targets, rule.applies);
        if (found != targets.end()) return rule.action(*found);
    }
    return std::nullopt;
}

std::string epic_launch_link(std::string_view key, bool install) {
    std::string link = "com.epicgames.launcher://apps/";
    for (const char c : key) {
        // A key "ns:item:app" becomes "ns%3Aitem%3Aapp"; other characters pass through unchanged,
        // so a key must not bring its own "?" or "&".
        if (c == ':') link += "%3A";
        else link += c;
    }
    link += install ? "?action=install&silent=true" : "?action=launch&silent=true";
    return link;
}

// Returns views of literals, so the name stays valid after the link is gone. A "shell:" link falls
// through to the last answer.
std::string_view launcher_name(std::string_view link) {
    if (link.starts_with("steam:")) return "Steam";
    if (link.starts_with("com.epicgames")) return "the Epic Games launcher";
    if (link.starts_with("goggalaxy:")) return "GOG Galaxy";
    return "Windows";
}

}  // namespace velto::launch
