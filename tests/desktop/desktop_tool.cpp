// What the desktop test needs besides the X tools: a library to start with, a picture of a window
// and how much two pictures differ.
//   velto_desktop_tool library FILE GAMES       writes a new library of GAMES games
//   velto_desktop_tool grab WINDOW|root FILE.png  saves what the window shows (DISPLAY's server)
//   velto_desktop_tool differ A.png B.png        prints the share of pixels that differ, 0 to 1
#include "library_generator.hpp"

#include <QImage>
#include <QString>

#include <xcb/xcb.h>

#include <charconv>
#include <system_error>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "velto_desktop_tool: %s\n", message.c_str());
    return 1;
}

int make_library(const char* file, const char* games) {
    int count = 0;
    const std::string_view text(games);
    if (std::from_chars(text.data(), text.data() + text.size(), count).ec != std::errc() || count < 0)
        return fail(std::string("not a number of games: ") + games);
    auto made = velto::bench::generate_library(file, {.games = count, .version = 9, .seed = 61});
    return made ? 0 : fail("cannot write " + std::string(file) + ": " + made.error().message);
}

int grab(const char* window_text, const char* file) {
    int screen_number = 0;
    xcb_connection_t* x = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(x)) return fail("cannot reach the display");
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(x, xcb_disconnect);
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int n = 0; n < screen_number && roots.rem > 0; ++n) xcb_screen_next(&roots);
    xcb_window_t window = roots.data->root;
    if (std::string_view(window_text) != "root") window = static_cast<xcb_window_t>(std::strtoul(window_text, nullptr, 0));

    const std::unique_ptr<xcb_get_geometry_reply_t, void (*)(void*)> geometry(
        xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr), std::free);
    if (!geometry) return fail(std::string("no window ") + window_text);
    const std::unique_ptr<xcb_get_image_reply_t, void (*)(void*)> image(
        xcb_get_image_reply(x,
                            xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                                          geometry->height, ~0U),
                            nullptr),
        std::free);
    if (!image || geometry->depth < 24) return fail("cannot read the window's pixels (a 24-bit screen is needed)");
    // A 24- or 32-bit Z pixmap is four bytes a pixel, blue first, rows packed: Qt's RGB32 on this machine.
    const QImage view(xcb_get_image_data(image.get()), geometry->width, geometry->height, geometry->width * 4,
                      QImage::Format_RGB32);
    return view.save(QString::fromLocal8Bit(file), "PNG") ? 0 : fail(std::string("cannot write ") + file);
}

int differ(const char* a_file, const char* b_file) {
    const QImage a(QString::fromLocal8Bit(a_file));
    const QImage b(QString::fromLocal8Bit(b_file));
    if (a.isNull() || b.isNull()) return fail("cannot read both pictures");
    if (a.size() != b.size()) {
        std::printf("1\n");
        return 0;
    }
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    long long differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) differing += l[x] != r[x] ? 1 : 0;
    }
    std::printf("%.4f\n", static_cast<double>(differing) / (static_cast<double>(left.width()) * left.height()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "library" && argc == 4) return make_library(argv[2], argv[3]);
    if (command == "grab" && argc == 4) return grab(argv[2], argv[3]);
    if (command == "differ" && argc == 4) return differ(argv[2], argv[3]);
    return fail("usage: library FILE GAMES | grab WINDOW|root FILE.png | differ A.png B.png");
}
