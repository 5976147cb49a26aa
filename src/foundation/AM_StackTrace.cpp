// The calling thread's call stack as text, one line per frame, and the log call built on it.
#include "foundation/AM_StackTrace.h"

#include "foundation/AM_Log.h"

#define BOOST_STACKTRACE_LINK // the libbacktrace back end, linked as a library
#include <boost/stacktrace.hpp>

namespace AM_STD {
namespace {

// skip counts frames above the caller of the public entry.
__attribute__((noinline)) std::string captureText(std::size_t skip) {
    std::size_t depth = 128;
    for (;;) {
        boost::stacktrace::stacktrace trace(skip + 1, depth);
        if (trace.size() < depth) return boost::stacktrace::to_string(trace);
        depth *= 2; // the stack was deeper than the buffer: take it again with more room
    }
}

} // namespace

__attribute__((noinline)) std::string stackTraceText() {
    return captureText(1);
}

__attribute__((noinline)) void printStackTrace() {
    const std::string text = captureText(1);
    AM_printMessage("%s", text);
}

} // namespace AM_STD
