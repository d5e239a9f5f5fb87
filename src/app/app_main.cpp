// From the process's arguments to its exit code.
#include "app/app_main.hpp"

#include "app/command_line.hpp"
#include "app/startup.hpp"
#include "logging/logging.hpp"
#include "media/video_decode.hpp"
#include "platform/fatal_dialog.hpp"
#include "selfcheck/selfcheck.hpp"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <string>
#include <vector>

namespace velto::app {

namespace {

// Qt's own messages go to the same output as Velto's, under the target "qt".
void forward_qt_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
    auto& log = logging::target("qt");
    const std::string text = message.toStdString();
    switch (type) {
    // The text is passed as an argument, not as the format, so braces in a Qt message are printed
    // as they are.
    case QtDebugMsg: log.debug("{}", text); break;
    case QtInfoMsg: log.info("{}", text); break;
    case QtWarningMsg: log.warn("{}", text); break;
    // Critical and fatal messages both land here; after a fatal one Qt aborts the process once
    // this handler returns.
    default: log.error("{}", text); break;
    }
}

void report_fatal_start_error(const std::string& error) {
    const std::string text = "Velto could not start: " + error;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    platform::show_fatal_message("Velto", text);
}

}  // namespace

int app_main(int argc, char** argv) {
    logging::init_from_environment();
    media::route_ffmpeg_logs();
    // Installed before run_app creates the QApplication, so messages from Qt's own start are
    // forwarded too.
    qInstallMessageHandler(forward_qt_message);

    std::filesystem::path default_dir = default_data_folder();
    // Skips the program name; with argc 0 both ends are argv, giving an empty list instead of a
    // start past the end. The views point into argv's strings.
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParsedCommandLine parsed = parse_command_line(args, std::move(default_dir));

    if (const auto* error = std::get_if<OptionError>(&parsed)) {
        std::fprintf(stderr, "%s\n%.*s\n", error->message.c_str(), static_cast<int>(USAGE.size()), USAGE.data());
        return 2;
    }
    if (std::holds_alternative<SelfCheckRequest>(parsed)) return selfcheck::run_self_check();

    // The other two alternatives have returned above, so std::get cannot throw here.
    if (auto ran = run_app(std::get<StartOptions>(std::move(parsed))); !ran) {
        report_fatal_start_error(ran.error());
        return 1;
    }
    return 0;
}

}  // namespace velto::app
