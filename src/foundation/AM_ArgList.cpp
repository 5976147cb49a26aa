// The argument list behind the log, print and scan calls: typed arguments laid out in the order of the
// format's conversions, one 64-bit entry each, and read back in turn by the formatters.
#include "foundation/AM_ArgList.h"

#include "foundation/AM_AudioThread.h"
#include "foundation/AM_STD_Number.h"

#include <cstdio>
#include <cstring>

namespace {

char errInt[] = "Error in getNextInt";
char errDouble[] = "Error in getNextDouble";
char errPtr[] = "Error in getNextPtr";

std::uint64_t entryFor(const AM_ArgValue& v, char code, bool wide) {
    std::uint64_t bits = 0;
    switch (code) {
    case 'f': { // a double; an integer passed for %f is converted, not reinterpreted
        double d = v.kind == AM_ArgValue::Double ? v.d : static_cast<double>(v.i);
        std::memcpy(&bits, &d, sizeof d);
        return bits;
    }
    case 's':
    case 'S':
    case 'v':
    case 'R':
        // A number given where a text is expected prints as a null pointer would, rather than
        // being read as an address.
        if (v.kind == AM_ArgValue::Pointer) return reinterpret_cast<std::uintptr_t>(v.p);
        return 0;
    default: { // integer codes
        std::int64_t i = v.kind == AM_ArgValue::Double ? static_cast<std::int64_t>(v.d)
                         : v.kind == AM_ArgValue::Pointer
                             ? static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(v.p))
                             : v.i;
        bits = static_cast<std::uint64_t>(i);
        return wide ? bits : (bits & 0xFFFFFFFFu);
    }
    }
}

} // namespace

int AM_ArgList::getNextInt() {
    if (readIndex >= count) throw errInt;
    return static_cast<int>(static_cast<std::uint32_t>(entries[readIndex++] & 0xFFFFFFFFu));
}

double AM_ArgList::getNextDouble() {
    if (readIndex >= count) throw errDouble;
    double d;
    std::memcpy(&d, &entries[readIndex++], sizeof d);
    return d;
}

void* AM_ArgList::getNextPtr() {
    if (readIndex >= count) throw errPtr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(entries[readIndex++]));
}

void AM_ArgList::collectValues(AM_ArgList& list, const char* format, bool wide, const AM_ArgValue* values,
                               int valueCount) {
    list.readIndex = 0;
    list.count = 0;
    if (!format) return;
    int next = 0;
    auto take = [&](char code) {
        // Fewer arguments than conversions leave the list short: the reader throws, nothing is invented.
        if (next >= valueCount || list.count >= kMaxEntries) return;
        // Scanning: every argument is a pointer, kept whole.
        list.entries[list.count++] = wide && values[next].kind == AM_ArgValue::Pointer
                                         ? reinterpret_cast<std::uintptr_t>(values[next].p)
                                         : entryFor(values[next], code, wide);
        ++next;
    };
    for (const char* c = format; *c; ++c) {
        if (*c != '%') continue;
        const char code = c[1];
        if (code == 0) break;
        switch (code) {
        case 'd':
        case 'u':
        case 'x':
        case 'X':
        case 'c':
        case 'M':
        case 'm':
        case 's':
        case 'S':
        case 'f':
        case 'v':
        case 'R':
            take(code);
            ++c;
            break;
        case '.': {
            // The same precision rule as the formatters, so both walks agree on "%.f" and "%.-1f".
            int decimals = 0;
            const char* next = nullptr;
            if (AM_STD::parsePrecision(c + 2, decimals, next)) {
                take('f');
            } else if (!AM_AudioThread::isCurrent()) { // the audio thread writes nothing
                std::fputs("format mismatch error\n", stdout);
            }
            c = next - 1;
            break;
        }
        case '%':
            ++c;
            break;
        default:
            break;
        }
    }
}
