// Pictures made on the spot and a real library with Steam games, for the art tests.
#pragma once

#include "steam_web_fixture.hpp"
#include "storage/db.hpp"
#include "storage/library.hpp"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>

namespace velto::steam::test {

/// A JPEG of one colour.
std::string jpeg_bytes(int width, int height, QColor colour = Qt::darkCyan);
/// A PNG of one colour.
std::string png_bytes(int width, int height, QColor colour = Qt::darkCyan);
/// A PNG signature and header declaring `width` x `height`, with no pixel data after it.
std::string png_header(std::uint32_t width, std::uint32_t height);

/// A library file with the platform PC and the stores Steam (1) and Epic (2).
class ArtLibraryTest : public SteamWebTest {
protected:
    ArtLibraryTest();
    /// A game with one launch target; returns its id.
    std::int64_t add_game(const std::string& title, const std::string& key, std::int64_t source = 1);
    std::int64_t count(const std::string& sql);

    testing::TempDir dir;
    std::filesystem::path data = dir.path();
    std::filesystem::path library = dir / "library.db";
    storage::Connection conn = std::move(*storage::open_library_db(library));
};

}  // namespace velto::steam::test
