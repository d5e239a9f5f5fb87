// The real art run in a process of its own, for the test that kills it: the data folder and the
// library file are its arguments, the services' bases come from the environment.
#include "net/http_client.hpp"
#include "steam/art_run.hpp"
#include "storage/library.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace velto;
    if (argc != 3) return 2;
    auto http = net::build_http_client();
    if (!http) return 3;
    auto conn = storage::open_library_db(argv[2]);
    if (!conn) return 4;
    auto jobs = steam::games_missing_art(*conn, steam::ART_KINDS);
    if (!jobs) return 5;
    steam::ArtProgress progress;
    const auto ran = steam::run_art_download(**http, argv[1], argv[2], std::move(*jobs), progress, {});
    if (!ran) std::fprintf(stderr, "%s\n", ran.error().c_str());
    return ran ? 0 : 1;
}
