// Console output of the device link: installation progress on standard output, transport
// problems ("[HID] ...") on standard error. Each piece is flushed at once, because the
// progress line is redrawn in place with backspaces; the one exception is a redraw of the
// percentage already shown, which goes out with the next piece that changes something (an
// installation redraws after every block, and a write per block for a figure that changes a
// hundred times cost more than the rest of the block's host work). The bytes and their order
// are the same either way: a problem line flushes the progress stream first.
#pragma once

#include <cstdio>

// Redirects the progress stream (default stdout) and the problem stream (default stderr);
// nullptr restores the default. For tests and embedding; not meant to change mid-call.
void device_console_redirect(FILE* progress, FILE* problems);

void device_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An installation's percentage on the progress stream, printed by a ConsoleProgress: redrawn
// in place on a terminal, plain lines at every 10 % elsewhere (set once at start, default
// redraw). begin shows 0 % after `label`; end leaves the output at the start of a line.
void device_console_set_progress_lines(bool lines);
void device_progress_begin(const char* label);
void device_progress_update(int percent);
void device_progress_end();
// Sends out the redraws held back (see above); for a transfer that stops before its end.
void device_progress_flush();
// Whether the last progress piece printed ended its line (true before any was printed), so
// a caller can start its own line after an installation that ended mid-line.
bool device_console_at_line_start();
void hid_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
