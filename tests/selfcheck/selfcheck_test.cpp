// The self-check's lines and exit code, and each check's passing and failing details.
#include "selfcheck/selfcheck.hpp"

#include <sqlite3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace velto::selfcheck {
namespace {

// What run_self_check wrote, through a real FILE.
struct Captured {
    int exit_code;
    std::string text;
};

// The runner writes to a real temporary file, which is rewound and read back whole. The rewind is
// needed because the position stands at the end after writing, and C requires a reposition between
// writing and reading the same stream.
Captured run_captured(const SelfChecks& checks) {
    std::FILE* file = std::tmpfile();
    const int code = run_self_check(checks, file);
    std::rewind(file);
    std::string text;
    // c is an int so that EOF stays distinct from every byte value; as a char, a 0xFF byte could
    // end the loop early.
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return {code, text};
}

TEST(SelfCheck, LinesInOrderAndTheExitCode) {
    std::vector<std::string> ran;
    // Each fake check notes its name in ran when it is called, not when it is built, so ran
    // records the order of execution. It holds ran by reference and name as a bare pointer, which
    // suits the string literals passed here.
    const auto pass = [&ran](const char* name, std::string detail) {
        return [&ran, name, detail] { ran.push_back(name); return CheckResult(detail); };
    };
    const auto fail = [&ran](const char* name, std::string detail) {
        return [&ran, name, detail] { ran.push_back(name); return CheckResult(std::unexpected(detail)); };
    };

    auto all = run_captured({pass("search", "SQLite 3 with FTS5"), pass("controller", "SDL 2 on its own thread, 0 controller(s)"),
                             pass("window", "4x3 window drew the wordmark (5 pixels)")});
    EXPECT_EQ(all.exit_code, 0);
    EXPECT_EQ(all.text,
              "ok   search: SQLite 3 with FTS5\n"
              "ok   controller: SDL 2 on its own thread, 0 controller(s)\n"
              "ok   window: 4x3 window drew the wordmark (5 pixels)\n");

    // A failure is printed and remembered, and the checks after it still run.
    ran.clear();
    auto first_fails = run_captured({fail("search", "no such module: fts5"), pass("controller", "fine"), pass("window", "fine")});
    EXPECT_EQ(first_fails.exit_code, 1);
    EXPECT_EQ(first_fails.text, "FAIL search: no such module: fts5\nok   controller: fine\nok   window: fine\n");
    EXPECT_EQ(ran, (std::vector<std::string>{"search", "controller", "window"}));

    // With the failure last, two earlier passes must not bring the exit code back to 0. Together
    // with the case above this shows that the position of the failing check doesn't matter.
    auto last_fails = run_captured({pass("search", "a"), pass("controller", "b"), fail("window", "no snapshot arrived")});
    EXPECT_EQ(last_fails.exit_code, 1);
    EXPECT_EQ(last_fails.text, "ok   search: a\nok   controller: b\nFAIL window: no snapshot arrived\n");
}

TEST(SearchCheck, PassesWithTheLinkedEngine) {
    // The expected version is asked of the linked library at run time, so changing the SQLite
    // version doesn't break the test.
    EXPECT_EQ(check_search(), CheckResult(std::string("SQLite ") + sqlite3_libversion() + " with FTS5"));
}

// Each batch builds its own table t, and the check wants exactly one accent-folded match. The
// batches miss that with 0 matches, with an SQL error, and with 2 matches, because folding makes
// the plain and the accented title equal.
TEST(SearchCheck, FailuresCarryTheEnginesWords) {
    // A tokenizer that keeps the accent finds nothing.
    EXPECT_EQ(check_search_with("CREATE VIRTUAL TABLE t USING fts5(title, tokenize = 'unicode61 remove_diacritics 0');"
                                "INSERT INTO t VALUES ('Pok\xC3\xA9mon Red');"),
              CheckResult(std::unexpected(std::string("expected 1 accent-folded match, got 0"))));
    // An engine without the full-text module fails the batch with its own error text.
    EXPECT_EQ(check_search_with("CREATE VIRTUAL TABLE t USING fts_missing(title);"),
              CheckResult(std::unexpected(std::string("no such module: fts_missing"))));
    // Two matching rows are not one.
    EXPECT_EQ(check_search_with("CREATE VIRTUAL TABLE t USING fts5(title, tokenize = 'unicode61 remove_diacritics 2');"
                                "INSERT INTO t VALUES ('Pokemon Blue'), ('Pok\xC3\xA9mon Red');"),
              CheckResult(std::unexpected(std::string("expected 1 accent-folded match, got 2"))));
}

TEST(ControllerCheck, RealProbeAnswersWithTheSdlVersion) {
    ProbeThread thread;
    const CheckResult result = check_controller(thread);
    // An assertion rather than an expectation, because the lines below dereference result, which
    // is only valid when it holds a value.
    ASSERT_TRUE(result.has_value()) << result.error();
    // The exact version and the number of controllers depend on the machine, so only the fixed
    // parts of the text are compared.
    EXPECT_TRUE(result->starts_with("SDL 2.")) << *result;
    EXPECT_TRUE(result->ends_with(" controller(s)")) << *result;
    EXPECT_NE(result->find(" on its own thread, "), std::string::npos) << *result;
    EXPECT_TRUE(thread.finish(std::chrono::seconds(20)));
}

TEST(ControllerCheck, ProbeAnswersAndSilences) {
    ProbeThread failing;
    EXPECT_EQ(check_controller(failing, [](std::promise<CheckResult> answer) { answer.set_value(std::unexpected(std::string("No SDL"))); }),
              CheckResult(std::unexpected(std::string("No SDL"))));
    // A probe that ends without answering is told apart from a slow one at once, without waiting.
    ProbeThread silent;
    // The probe returns without using its promise. Destroying an unfulfilled promise makes its
    // future ready with a broken-promise error, so the check can answer at once. If it waited for
    // the deadline instead, this test would hang for an hour.
    EXPECT_EQ(check_controller(silent, [](std::promise<CheckResult>) {}, std::chrono::hours(1)),
              CheckResult(std::unexpected(std::string("SDL thread did not answer"))));
}

TEST(ControllerCheck, AProbePastItsDeadlineIsStillWaitedForBeforeTheEnd) {
    // The promise and left_sdl are declared before thread, so they are destroyed after it; the
    // probe uses left_sdl by reference from the other thread.
    std::promise<void> release;
    // A shared_future can be copied into the probe's closure; a plain future would make the
    // closure move-only.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> left_sdl = false;
    ProbeThread thread;
    EXPECT_EQ(check_controller(thread,
                               [released, &left_sdl](std::promise<CheckResult> answer) {
                                   released.wait();  // stands for a probe stuck inside SDL
                                   // By now the check has returned its timeout verdict. Setting
                                   // the value is still valid, since the promise keeps the shared
                                   // state alive.
                                   answer.set_value(std::string("late"));
                                   // Set after the answer, so a true value proves that the probe
                                   // ran on to its end and not just as far as answering.
                                   left_sdl = true;
                               },
                               std::chrono::milliseconds(1)),
              CheckResult(std::unexpected(std::string("SDL thread did not answer"))));
    // The check has given up, but the probe runs on and is not taken for ended.
    EXPECT_FALSE(thread.finish(std::chrono::milliseconds(20)));
    // This can't race with the probe: it stays blocked in wait() until release is set on the next
    // line.
    EXPECT_FALSE(left_sdl);
    release.set_value();
    EXPECT_TRUE(thread.finish(std::chrono::seconds(20)));
    EXPECT_TRUE(left_sdl);
}

TEST(WindowCheck, DrawnPixelsDifferFromTheTopLeftOne) {
    QImage flat(8, 6, QImage::Format_RGBA8888);
    // All 48 pixels equal the top-left one, so none counts as drawn.
    flat.fill(QColor(10, 20, 30));
    EXPECT_EQ(count_drawn_pixels(flat), 0u);

    QImage marked = flat;
    // Blue differs by a single step, so there is no tolerance. (7, 5) is the last pixel of the 8x6
    // image, which also proves that the count reaches the final row and column.
    marked.setPixelColor(7, 5, QColor(10, 20, 31));
    marked.setPixelColor(3, 2, QColor(10, 20, 30, 254));  // alpha counts too
    EXPECT_EQ(count_drawn_pixels(marked), 2u);

    // Other pixel formats are compared as RGBA.
    EXPECT_EQ(count_drawn_pixels(marked.convertToFormat(QImage::Format_ARGB32_Premultiplied)), 2u);
    // A null image has no top-left pixel to compare with and must give 0.
    EXPECT_EQ(count_drawn_pixels(QImage()), 0u);
}

TEST(WindowCheck, VerdictOfEachAnswer) {
    struct Case {
        const char* name;
        // Two layers: an empty optional means that no answer came, while an answer that came can
        // itself hold an error, whose text becomes the verdict unchanged. Only a snapshot with a
        // pixel count above 0 passes, so 0 fails and 4242 succeeds.
        std::optional<WindowAnswer> answer;
        CheckResult expected;
    };
    const Case cases[] = {
        {"no answer", std::nullopt, std::unexpected(std::string("no snapshot arrived"))},
        {"window gone", WindowAnswer(std::unexpected(std::string("window gone"))),
         std::unexpected(std::string("window gone"))},
        {"one flat colour", WindowAnswer(WindowSnapshot{1280, 800, 0}),
         std::unexpected(std::string("1280x800 window has no drawn pixels"))},
        {"drawn", WindowAnswer(WindowSnapshot{1280, 800, 4242}),
         std::string("1280x800 window drew the wordmark (4242 pixels)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window_verdict(c.answer), c.expected);
    }
}

}  // namespace
}  // namespace velto::selfcheck
