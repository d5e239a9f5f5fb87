// Writing Steam's files for the tests and the benchmarks.
#include "steam_files.hpp"

#include <fstream>
#include <stdexcept>

namespace velto::bench {

// Builds an app manifest as quoted key and value lines and stores it in a library folder.
// write_manifest turns the id into text once, for both the file name and the appid key, then hands
// manifest_text's result to write_file.
void write_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    // One test covers both steps: a stream that failed to open stays failed through the insertion.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string manifest_text(std::string_view app_id, std::string_view name, std::string_view state_flags,
                          std::string_view install_dir, std::string_view size) {
    std::string text = "\"AppState\"\n{\n";
    // Keys and values go in unescaped, so a caller must pass text that is valid between quotes.
    const auto add = [&](std::string_view key, std::string_view value) {
        if (value.empty()) return;
        text += "\t\"";
        text += key;
        text += "\"\t\t\"";
        text += value;
        text += "\"\n";
    };
    add("appid", app_id);
    add("Universe", "1");
    add("name", name);
    add("StateFlags", state_flags);
    add("installdir", install_dir);
    add("LastUpdated", "1700000000");
    add("SizeOnDisk", size);
    text += "\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n";
    return text;
}

void write_manifest(const std::filesystem::path& library, std::uint32_t id, std::string_view name,
                    std::string_view state_flags) {
    const std::string app_id = std::to_string(id);
    write_file(library / "steamapps" / ("appmanifest_" + app_id + ".acf"), manifest_text(app_id, name, state_flags));
}

}  // namespace velto::bench
