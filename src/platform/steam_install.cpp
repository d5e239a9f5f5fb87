// Finding Steam on Linux. The registry is read through a `reg` program when one is on PATH (as
// under a Windows compatibility layer); otherwise Steam's usual Linux folders stand in for the
// Windows program-files folder.
#include "platform/steam_install.hpp"

#include "platform/process.hpp"

#include <QString>
#include <QStringList>

#include <cstdlib>
#include <system_error>

namespace velto::platform {

std::optional<std::string> steam_path_from_reg_output(std::string_view output) {
    const QString text = QString::fromUtf8(output.data(), static_cast<qsizetype>(output.size()));
    const auto marker = QStringLiteral("REG_SZ");
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (!line.contains(QStringLiteral("SteamPath"))) continue;
        const qsizetype type = line.indexOf(marker);
        if (type < 0) return std::nullopt;
        const qsizetype start = type + marker.size();
        const qsizetype second = line.indexOf(marker, start);
        // QString::trimmed drops exactly the characters of Unicode's White_Space property.
        QString value = line.mid(start, second < 0 ? -1 : second - start).trimmed();
        value.replace(u'/', u'\\');
        return value.toStdString();
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> steam_install_candidates() {
    std::vector<std::filesystem::path> candidates;
    const auto output = capture_program_output({"reg", "query", "HKCU\\Software\\Valve\\Steam", "/v", "SteamPath"});
    if (auto value = output ? steam_path_from_reg_output(*output) : std::nullopt) {
        // The registry holds a Windows path; "/" is this system's separator.
        std::string native = std::move(*value);
        for (char& c : native) {
            if (c == '\\') c = '/';
        }
        candidates.emplace_back(native);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        candidates.push_back(std::filesystem::path(home) / ".local/share/Steam");
        candidates.push_back(std::filesystem::path(home) / ".steam/steam");
    }
    return candidates;
}

std::optional<std::filesystem::path> find_steam_root() {
    if (const char* root = std::getenv("VELTO_STEAM_ROOT")) return std::filesystem::path(root);
    for (auto& candidate : steam_install_candidates()) {
        std::error_code ec;
        if (std::filesystem::is_directory(candidate, ec)) return std::move(candidate);
    }
    return std::nullopt;
}

}  // namespace velto::platform
