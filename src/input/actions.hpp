// The input actions that every key, controller button and toolbar command becomes, the keyboard's
// fixed table of keys, and the controller's default button map.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velto::input {

/// One input action. The codes are fixed: the controller thread sends them as bytes and the button
/// map stores them.
enum class Action : std::uint8_t {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    PageUp = 4,
    PageDown = 5,
    First = 6,
    Last = 7,
    JumpPrevious = 8,
    JumpNext = 9,
    Confirm = 10,
    Back = 11,
    Search = 12,
    Filter = 13,
    Details = 14,
    Context = 15,
    NextTab = 16,
    PreviousTab = 17,
    Menu = 18,
    About = 19,
    Settings = 20,
    Random = 21,
    Quick = 22,
    Hub = 23,
};

inline constexpr std::size_t ACTION_COUNT = 24;

/// The byte that stands for "no action" where an optional action travels as one byte.
inline constexpr std::uint8_t NO_ACTION = 255;

/// The action of a byte code, or none for 255 and every other code outside 0 to 23.
std::optional<Action> action_from_code(std::uint8_t code);

/// The action's name as log events write it ("Up", "PageDown", "Hub").
std::string_view action_name(Action action);

/// Whether a held key, stick or trigger repeats the action: the moves 0 to 5 and the letter jumps.
bool is_repeating(Action action);

/// The action of one key press, given as the window's key text (UTF-8): exactly one character, with
/// special keys as the window's key characters (arrows U+F700 to U+F703, Page Up and Down U+F72C and
/// U+F72D, Home U+F729, End U+F72B, F1 U+F704, Return U+000A, Escape U+001B, Tab U+0009, Backtab
/// U+0019). Letters count in either case; a key without an action, an empty text and a text of more
/// than one character give none.
std::optional<Action> key_to_action(std::string_view key_text);

/// The controller's standard buttons, by the number the button map uses. The guide button has none.
namespace button {
inline constexpr std::uint8_t SOUTH = 0;
inline constexpr std::uint8_t EAST = 1;
inline constexpr std::uint8_t WEST = 2;
inline constexpr std::uint8_t NORTH = 3;
inline constexpr std::uint8_t LEFT_SHOULDER = 4;
inline constexpr std::uint8_t RIGHT_SHOULDER = 5;
inline constexpr std::uint8_t START = 6;
inline constexpr std::uint8_t BACK = 7;
inline constexpr std::uint8_t LEFT_STICK = 8;
inline constexpr std::uint8_t RIGHT_STICK = 9;
}  // namespace button

inline constexpr std::size_t MAPPABLE_BUTTONS = 10;

/// One entry of the button map: a button number (0 to 9) and the action it sends.
struct ButtonPair {
    std::uint8_t button = 0;
    Action action = Action::Confirm;
    bool operator==(const ButtonPair&) const = default;
};

/// The standard map, in button order; "Put every button back the standard way" restores it.
inline constexpr std::array<ButtonPair, MAPPABLE_BUTTONS> DEFAULT_BUTTON_MAP{{
    {button::SOUTH, Action::Confirm},
    {button::EAST, Action::Back},
    {button::WEST, Action::Quick},
    {button::NORTH, Action::Search},
    {button::LEFT_SHOULDER, Action::PreviousTab},
    {button::RIGHT_SHOULDER, Action::NextTab},
    {button::START, Action::Menu},
    {button::BACK, Action::Filter},
    {button::LEFT_STICK, Action::Random},
    {button::RIGHT_STICK, Action::Settings},
}};

/// The action of a button under `map`: that of the button's first pair, or none when it has no pair.
std::optional<Action> action_for_button(std::span<const ButtonPair> map, std::uint8_t button_number);

}  // namespace velto::input
