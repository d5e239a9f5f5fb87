// The program's entry: logging, the command line, then the self-check or the application.
#pragma once

namespace velto::app {

/// Runs Velto with the process's arguments and returns the exit code: 0 after a normal run,
/// 1 when start-up failed, 2 when the command line was rejected.
int app_main(int argc, char** argv);

}  // namespace velto::app
