// Processes listed from /proc: every numeric entry's "exe" link names the program it runs.
#include "platform/process_list.hpp"

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <string>

namespace velto::platform {

// Overwrites the table from the front, with `count` as the next free slot, so paths from the last
// refresh lend their storage before new slots are added.
void ProcessList::refresh() {
    std::size_t count = 0;
    DIR* proc = ::opendir("/proc");
    if (proc != nullptr) {
        std::array<char, 4096> target{};
        std::string link;
        while (const dirent* entry = ::readdir(proc)) {
            if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
            link.assign("/proc/").append(entry->d_name).append("/exe");
            const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
            // A target that fills the buffer may have been cut short by readlink, which reports no
            // error for that.
            if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) continue;
            if (count == executables_.size()) executables_.emplace_back();
            executables_[count++].assign(target.data(), target.data() + n);
        }
        ::closedir(proc);
    }
    // After 10 paths, a refresh that reads 7 drops the last 3.
    executables_.resize(count);
}

}  // namespace velto::platform
