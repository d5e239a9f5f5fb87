// Pictures of Manage mode for people to look at: the table with its header, the filter list, the
// footer and the editor open on the selected game, at two window sizes; and an empty library's notice.
#include "window_pictures.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace velto::testing {
namespace {

TEST(ManagePictures, TheEditorOnAGameAndTheEmptyNotice) {
    auto session = PictureSession::start({.games = 300});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    ASSERT_TRUE(s.settle_until([&] { return s.state().editor_has_game() && s.state().editor_title_text() != QString(); }));
    s.state().set_editor_status(QStringLiteral("Saved."));
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        s.resize(size);
        auto saved = s.save(fmt::format("manage-editor-{}x{}", size.width(), size.height()), size);
        ASSERT_TRUE(saved.has_value()) << saved.error();
    }
    session->reset();  // one program at a time

    auto empty = PictureSession::start({.games = 0});
    ASSERT_TRUE(empty.has_value()) << empty.error();
    ASSERT_TRUE((*empty)->settle_until([&] { return (*empty)->state().empty_title() != QString(); }));
    (*empty)->settle();
    auto saved = (*empty)->save("manage-empty-1280x720");
    ASSERT_TRUE(saved.has_value()) << saved.error();
}

}  // namespace
}  // namespace velto::testing
