// "ready" on the standard output once the first screen with library results is laid out, for the
// scripts and tests that start Velto with --print-when-ready.
#pragma once

namespace velto::ui {

struct UiState;

/// Writes "ready" and a line break, flushed; an error is ignored.
void print_ready_once();

/// Called whenever the grid's visible range has been worked out: the first time a query result is
/// known and --print-when-ready was given, prints "ready" 20 ms later. Never more than once a run.
void maybe_print_ready(UiState& state);

}  // namespace velto::ui
