/*
 * Builds what the art tests work on: encoded pictures of one colour, a bare PNG header, and a
 * library with the rows that games need. The constructor inserts the platform and source rows
 * first, because add_game refers to them by id.
 */
#include "art_fixture.hpp"

#include "support/picture_bytes.hpp"

namespace velto::steam::test {

std::string jpeg_bytes(int width, int height, QColor colour) {
    return testing::picture_bytes(testing::filled_picture(width, height, colour), "JPG", 95);
}

std::string png_bytes(int width, int height, QColor colour) {
    return testing::picture_bytes(testing::filled_picture(width, height, colour), "PNG", 95);
}

std::string png_header(std::uint32_t width, std::uint32_t height) {
    // The length is given because the literal holds null bytes, at which a plain C string would
    // end.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Most significant byte first, as PNG wants: 600 gives 00 00 02 58.
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xff));
    bytes += std::string("\x08\x02\0\0\0\0\0\0\0", 9);  // 8-bit RGB, then a CRC nobody reads
    return bytes;
}

ArtLibraryTest::ArtLibraryTest() {
    conn.execute_batch(
            "INSERT INTO platforms (id, name) VALUES (1, 'PC');"
            "INSERT INTO sources (id, name) VALUES (1, 'Steam'), (2, 'Epic');")
        .value();
}

std::int64_t ArtLibraryTest::add_game(const std::string& title, const std::string& key, std::int64_t source) {
    conn.execute("INSERT INTO games (title, sort_title, platform_id) VALUES (?, ?, 1)", title, title).value();
    // Read before the next insert, which could replace it with the launch target's row id.
    const auto id = conn.last_insert_rowid();
    conn.execute("INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (?, ?, ?)", id, source, key)
        .value();
    return id;
}

std::int64_t ArtLibraryTest::count(const std::string& sql) {
    return conn.query_value<std::int64_t>(sql).value().value_or(0);
}

}  // namespace velto::steam::test
