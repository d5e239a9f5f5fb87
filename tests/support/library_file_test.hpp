// A test fixture over a new library file in a folder of its own: its read-write connection, and
// short ways to run SQL, count rows and list rows as one text each.
#pragma once

#include "storage/library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velto::testing {

class LibraryFileTest : public ::testing::Test {
protected:
    TempDir dir;
    storage::Connection conn = std::move(*storage::open_library_db(dir / "library.db"));

    /// The first column of every row that `select` returns, as text.
    std::vector<std::string> lines(const std::string& select) {
        auto stmt = conn.prepare(select);
        if (!stmt) return {"cannot prepare: " + stmt.error().message};
        return storage::collect_rows<std::string>(*stmt, [](const storage::Statement& row) { return row.get<std::string>(0); })
            .value();
    }
    std::int64_t count(const std::string& select) { return conn.query_value<std::int64_t>(select).value().value(); }
    void sql(const std::string& text) { ASSERT_TRUE(conn.execute_batch(text).has_value()) << text; }
};

}  // namespace velto::testing
