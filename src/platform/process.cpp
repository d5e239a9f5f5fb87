// Helper programs started with posix_spawnp, their output read through a pipe, and games run
// under a process that follows everything they start.
#include "platform/process.hpp"

#include "platform/long_threads.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>

extern char** environ;

namespace velto::platform {

namespace {

std::string system_text(int code) { return std::system_category().message(code); }

std::vector<char*> argument_vector(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    return args;
}

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int wait_for_exit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return exit_code_of(status);
}

// Waits until `pid`, a child, ends or `stop` is requested; its exit code, or nothing when stopped.
std::optional<int> wait_or_stop(pid_t pid, const StopSignal& stop) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            if (pidfd >= 0) ::close(pidfd);
            return exit_code_of(status);
        }
        if (ended < 0 && errno != EINTR) {
            if (pidfd >= 0) ::close(pidfd);
            return -1;
        }
        if (pidfd < 0) {
            // A kernel without process file descriptors: the child is looked at four times a second.
            if (!stop.sleep_for(std::chrono::milliseconds(250))) return std::nullopt;
            continue;
        }
        pollfd waits[2] = {{.fd = pidfd, .events = POLLIN, .revents = 0}, {.fd = stop.fd(), .events = POLLIN, .revents = 0}};
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
            ::close(pidfd);
            return -1;
        }
        if ((waits[1].revents & POLLIN) != 0) {
            ::close(pidfd);
            return std::nullopt;
        }
    }
}

}  // namespace

std::optional<std::string> capture_program_output(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::nullopt;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args = argument_vector(argv);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return std::nullopt;
    }

    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    wait_for_exit(pid);
    return output;
}

std::expected<void, std::string> start_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::unexpected(system_text(EINVAL));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args = argument_vector(argv);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::unexpected(system_text(spawned));
    // Nobody looks at how it ends, but its exit must be collected or it stays a zombie. When Velto
    // closes first, or has no thread to spare, init collects it once Velto has exited.
    [[maybe_unused]] auto reaper = long_threads().start(
        "velto-reap", [pid] { wait_or_stop(pid, program_closing()); }, nullptr);
    return {};
}

namespace {

void report_errno(int report) {
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(report, &error, sizeof error);
}

// The first child of a program run: it makes itself the subreaper of everything below it, starts
// the program, and collects every process of the tree (orphans come to it instead of init) until
// none is left, then exits with the program's own code. It runs between fork and exit in a copy
// of a threaded process, so it only makes system calls: no allocation, no locks.
[[noreturn]] void follow_program_tree(const char* program, char* const argv[], const char* folder, int report) {
    // Velto's signal handlers would write to Velto's own pipes; a signal here ends this process.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN))
            ::sigaction(number, &plain, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Only the standard handles and the report pipe go on to the game: none of Velto's files,
    // sockets or database handles are held open for the length of a game.
    const unsigned keep = static_cast<unsigned>(report);
    const bool closed = (keep <= 3 || ::syscall(SYS_close_range, 3u, keep - 1, 0u) == 0) &&
                        ::syscall(SYS_close_range, keep + 1, ~0u, 0u) == 0;
    if (!closed) {
        for (int fd = 3; fd < 4096; ++fd)
            if (fd != report) ::close(fd);
    }
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        report_errno(report);
        ::_exit(127);
    }
    const pid_t game = ::fork();
    if (game < 0) {
        report_errno(report);
        ::_exit(127);
    }
    if (game == 0) {
        if (folder != nullptr && ::chdir(folder) != 0) {
            report_errno(report);
            ::_exit(127);
        }
        ::execve(program, argv, environ);
        report_errno(report);
        ::_exit(127);
    }
    ::close(report);
    int code = 0;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0) {
            if (errno == EINTR) continue;
            break;  // ECHILD: the whole tree has ended
        }
        if (ended == game) code = exit_code_of(status);
    }
    ::_exit(code & 0xff);
}

}  // namespace

std::expected<std::optional<int>, std::string> run_program_tree(const std::filesystem::path& path,
                                                                const std::filesystem::path& working_folder,
                                                                const StopSignal& stop,
                                                                const std::vector<std::string>& arguments) {
    // Everything the children use is made before the fork.
    const std::string program = path.string();
    const std::string folder = working_folder.string();
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> args = argument_vector(words);
    char* const* argv = args.data();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(system_text(errno));

    const pid_t follower = ::fork();
    if (follower < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return std::unexpected(system_text(error));
    }
    if (follower == 0) follow_program_tree(program.c_str(), argv, folder.empty() ? nullptr : folder.c_str(), report[1]);
    ::close(report[1]);

    // The pipe closes unread once the program runs (close-on-exec), or carries why it did not.
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        wait_for_exit(follower);
        return std::unexpected(system_text(error));
    }
    return wait_or_stop(follower, stop);
}

bool is_windows_program(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    constexpr std::string_view EXE = ".exe";
    if (name.size() <= EXE.size()) return false;
    return std::ranges::equal(std::string_view(name).substr(name.size() - EXE.size()), EXE,
                              [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (!folder.empty()) {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace velto::platform
