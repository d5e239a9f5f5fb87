// Starting a child process with its output captured through pipes.
#include "support/run_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// The parent's environment: "NAME=value" strings ended by a null pointer.
extern char** environ;

namespace velto::testing {

namespace {

// Inherited entries named in `changes` are left out first and the new values added after, so a
// changed name does not appear twice. {A: "1", B: ""} replaces A and drops B.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (!changes.contains(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) env.push_back(name + "=" + value);
    }
    return env;
}

// Holds the arrays posix_spawn wants. The pointers lead into the strings of argv_text and
// env_text, so the object must live through the call and neither list may change once the pointers
// are taken.
struct Spawn {
    std::vector<std::string> argv_text;
    std::vector<char*> argv;
    std::vector<std::string> env_text;
    std::vector<char*> envp;

    Spawn(const std::string& program, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& env)
        : argv_text({program}), env_text(child_environment(env)) {
        // The arguments are added before any pointer is taken, because growing the vector can move
        // its strings.
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        for (auto& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input gets the end of the file at once instead of waiting on the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // The actions run in the child in the order they were added, so these closes must follow the
    // dup2 calls that use the descriptors.
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) posix_spawn_file_actions_addclose(&actions, fd);

    Spawn spawn(program, args, env);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, spawn.argv.data(), spawn.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, its reads would never see the end of the pipe and the
    // loop below would not finish.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error("cannot start " + program);
    }

    ProcessResult result;
    // Both pipes are watched together. Reading one to its end first could hang: a child that fills
    // the other pipe blocks and never closes the first.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    while (open_pipes > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            // A hang-up alone also leads here; read() then returns 0 and the pipe is counted as
            // closed.
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll() skips negative descriptors, so the closed pipe no longer wakes it.
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that exits with 3 gives 3; one ended by a signal gives -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Standard output is not redirected and goes where the test's own goes. The error file is emptied
// first, so err() shows nothing from an earlier run.
RunningProcess::RunningProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env, std::filesystem::path err_file)
    : err_file_(std::move(err_file)) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Spawn spawn(program, args, env);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, spawn.argv.data(), spawn.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
}

// SIGKILL cannot be caught, so the wait in stop() does not depend on the program's cooperation.
RunningProcess::~RunningProcess() {
    if (pid_ > 0) stop(SIGKILL);
}

std::string RunningProcess::err() const {
    std::ifstream in(err_file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool RunningProcess::wait_for_err(const std::string& text, int tries) const {
    for (int i = 0; i < tries; ++i) {
        if (err().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look after the final sleep; with the default 3000 tries the wait lasts about 30
    // seconds, and with 0 tries the text is checked once.
    return err().find(text) != std::string::npos;
}

// Returns the raw wait status, to be read with WIFEXITED and its kin. A later call sends nothing
// and returns 0.
int RunningProcess::stop(int signal) {
    int status = 0;
    if (pid_ <= 0) return status;
    ::kill(pid_, signal);
    waitpid(pid_, &status, 0);
    // Once reaped, the number may go to another process, so it must not be signalled again.
    pid_ = -1;
    return status;
}

}  // namespace velto::testing
