// The VDF reader: tokens, blocks, every error, the depth bound and the key lookup.
#include "steam/vdf.hpp"

#include <gtest/gtest.h>

namespace velto::steam {
namespace {

// A compact picture of a tree: key="text" for texts, key{...} for blocks, nodes separated by spaces.
std::string dump(const VdfBlock& nodes) {
    std::string out;
    for (const VdfNode& node : nodes) {
        if (!out.empty()) out += ' ';
        out += node.key;
        // A node holds either a text or a block, and text() is null for a block, so block() can be
        // dereferenced in the other branch.
        if (const std::string* text = node.value.text()) {
            // Quotes inside a text are not escaped here, so an expected tree shows The "Big" One
            // with bare quotes.
            out += "=\"" + *text + "\"";
        } else {
            out += "{" + dump(*node.value.block()) + "}";
        }
    }
    return out;
}

// Wraps one leaf in the given number of named blocks: nested(2) gives "k {k {leaf 1}}". The leaf
// sits inside the innermost block and adds no level of its own.
std::string nested(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "k {";
    text += "leaf 1";
    for (std::size_t i = 0; i < depth; ++i) text += "}";
    return text;
}

// An unknown escape loses its backslash inside quotes ("x\qy" becomes xqy), while bare tokens keep
// theirs. "//" starts a comment only between tokens, so a//b stays whole. A condition that is
// never closed is dropped as well. The input } "x reports the open quote and not the stray brace,
// because the text is split into tokens before blocks are checked. The two inputs of 100000 levels
// must end in an error without exhausting the stack.
TEST(Vdf, ParsesOrFailsWithItsText) {
    struct Case {
        const char* name;
        std::string input;
        // Left empty for the 64-level case, whose tree is not compared.
        std::string tree;   // the dump on success
        // An empty text marks a case that must parse; the loop below chooses its checks by this
        // field.
        std::string error;  // the error text on failure
    };
    const Case cases[] = {
        {"quoted pairs with escaped quotes", R"("AppState" { "appid" "440" "name" "The \"Big\" One" })",
         R"(AppState{appid="440" name="The "Big" One"})", ""},
        {"bare tokens", "AppState\n{\n\tappid 440\n\tname Bare\n}\n", R"(AppState{appid="440" name="Bare"})", ""},
        {"line break inside quotes", "\"k\" \"one\ntwo\"", "k=\"one\ntwo\"", ""},
        {"backslash escapes", R"("path" "C:\\Games" "x" "x\qy" "t" "a\tb\nc" "q" "\"")",
         "path=\"C:\\Games\" x=\"xqy\" t=\"a\tb\nc\" q=\"\"\"", ""},
        {"bare tokens keep backslashes", R"(p C:\\Games)", R"(p="C:\\Games")", ""},
        {"comments", "// head\n\"a\" \"1\" // after a value\n\"b\" \"a//b\" c a//b // last", R"(a="1" b="a//b" c="a//b")", ""},
        {"a lone slash is a bare token", "a /", R"(a="/")", ""},
        {"conditions are dropped", "\"a\" \"1\" [$WIN32]\n\"b\" \"2\" [$X86 && !$OSX", R"(a="1" b="2")", ""},
        {"tokens end at quotes and braces", "abc\"def\" name{x y}", R"(abc="def" name{x="y"})", ""},
        {"empty key and value", R"("" "")", R"(="")", ""},
        {"repeated keys stay in order", "a 1 a 2", R"(a="1" a="2")", ""},
        {"Unicode white space separates", "a\u3000b\u00a0c\u2029d", R"(a="b" c="d")", ""},
        {"a closed block at the end", "a { b 1 }", R"(a{b="1"})", ""},
        {"empty input", "", "", ""},
        {"only white space and comments", " \n\t// nothing\n  // here", "", ""},
        {"64 levels", nested(64), "", ""},
        {"unclosed block", "a { b 1", "", "a block is never closed"},
        {"block without a name", "{ a 1 }", "", "a block has no name"},
        {"block without a name inside", "a { { } }", "", "a block has no name"},
        {"stray close", "a 1 }", "", "a block closes that never opened"},
        {"key without value in a block", "a { b }", "", "b has no value"},
        {"lone key", R"("solo")", "", "solo has no value"},
        {"quote never ends", R"("a" "b)", "", "a quoted value never ends"},
        {"quote ends after a backslash", "\"a\" \"b\\", "", "a quoted value never ends"},
        {"tokens come before blocks", R"(} "x)", "", "a quoted value never ends"},
        {"65 levels", nested(65), "", "blocks nest deeper than 64 levels"},
        {"a long run of braces", std::string(100000, '{'), "", "a block has no name"},
        {"100000 named levels", nested(100000), "", "blocks nest deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_vdf(c.input);
        if (!c.error.empty()) {
            ASSERT_FALSE(parsed.has_value());
            EXPECT_EQ(parsed.error(), c.error);
            // A failed parse has no tree, so the checks below must not be reached.
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        // The root is a block even for empty input, which then dumps as an empty text. The check
        // stops the test before the null pointer would be dereferenced.
        ASSERT_NE(parsed->block(), nullptr);
        if (c.input.starts_with("k {")) continue;  // the nesting cases only need to parse
        EXPECT_EQ(dump(*parsed->block()), c.tree);
    }
}

// Lookup goes one level at a time: first AppState from the root, then its own children.
TEST(Vdf, FindsDirectChildrenIgnoringAsciiCase) {
    const auto tree = parse_vdf(R"("AppState" { "AppID" "1" "name" "first" "NAME" "second" "Ése" "x" "inner" { "deep" "y" } })");
    ASSERT_TRUE(tree.has_value());
    // The root holds AppState as a child and is not AppState itself, so this step is needed before
    // "appid" can be found.
    const VdfValue* state = vdf_find_key(*tree, "appstate");
    ASSERT_NE(state, nullptr);
    for (const char* key : {"appid", "APPID", "AppID"}) {
        SCOPED_TRACE(key);
        const VdfValue* id = vdf_find_key(*state, key);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(*id->text(), "1");
    }
    // "name" and "NAME" are the same key once case is ignored, and the first in file order wins.
    EXPECT_EQ(*vdf_find_key(*state, "Name")->text(), "first");
    EXPECT_EQ(vdf_find_key(*state, "éSE"), nullptr);  // only ASCII letters fold
    EXPECT_NE(vdf_find_key(*state, "Ése"), nullptr);
    EXPECT_EQ(vdf_find_key(*state, "deep"), nullptr);  // not a direct child
    // A key must match in full; "app" is only the start of "AppID".
    EXPECT_EQ(vdf_find_key(*state, "app"), nullptr);
    EXPECT_EQ(vdf_find_key(*vdf_find_key(*state, "name"), "name"), nullptr);  // a text has no children
}

}  // namespace
}  // namespace velto::steam
