#include "device_console.h"

#include <atomic>
#include <cstdarg>

namespace {

std::atomic<FILE*> g_progress{nullptr};
std::atomic<FILE*> g_problems{nullptr};

void vprint(FILE* stream, const char* format, va_list args) {
    std::vfprintf(stream, format, args);
    std::fflush(stream);
}

}  // namespace

void device_console_redirect(FILE* progress, FILE* problems) {
    g_progress.store(progress);
    g_problems.store(problems);
}

void device_print(const char* format, ...) {
    FILE* stream = g_progress.load();
    va_list args;
    va_start(args, format);
    vprint(stream ? stream : stdout, format, args);
    va_end(args);
}

void hid_log(const char* format, ...) {
    FILE* stream = g_problems.load();
    va_list args;
    va_start(args, format);
    vprint(stream ? stream : stderr, format, args);
    va_end(args);
}
