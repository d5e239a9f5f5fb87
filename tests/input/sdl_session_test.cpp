// SDL started by two users at once stays up until the last one stops.
#include "input/sdl_session.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

namespace velto::input {
namespace {

// Each session sits in an optional so that reset() can end it at a chosen point. The controller
// subsystem brings up events as well, so ending it must release only its own share.
TEST(SdlSession, SdlStopsOnlyWithItsLastSession) {
    std::optional<SdlSession> controllers(SdlSession::start({SDL_INIT_GAMECONTROLLER}).value());
    std::optional<SdlSession> events(SdlSession::start({SDL_INIT_EVENTS}, {{SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"}}).value());
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "1");
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    // Neither session asked for this hint; starting one sets it.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_NO_SIGNAL_HANDLERS), "1");

    controllers.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u) << "the other session's subsystem was stopped with the first";

    events.reset();
    // Holds only if nothing else in the process still has SDL running.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

}  // namespace
}  // namespace velto::input
