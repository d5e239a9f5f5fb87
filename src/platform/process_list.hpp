// The system's process list, as far as the play-session watcher needs it: the program each
// process runs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace velto::platform {

/// The executable paths of the running processes, read again at every refresh into the same table,
/// whose entries keep their storage from one refresh to the next.
class ProcessList {
public:
    /// Reads the process table again: ended processes drop out, new ones come in. A process whose
    /// executable cannot be read (another user's, a kernel thread, gone in between) is skipped.
    void refresh();

    /// The executable path of every process whose path could be read at the last refresh.
    const std::vector<std::filesystem::path>& executables() const { return executables_; }

private:
    std::vector<std::filesystem::path> executables_;
};

}  // namespace velto::platform
