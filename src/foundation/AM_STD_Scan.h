// The framework's reading of values out of texts: a scanf-like walk in which each format literal
// skips one character of the text, whatever it is, and ',' and '.' are both decimal separators.
#pragma once

#include "foundation/AM_ArgList.h"

#include <cstddef>
#include <type_traits>

namespace AM_STD {

// A %s target: the buffer and its size in bytes (NUL included). A character array passed to
// SScanf becomes one by itself; a plain char* is no %s target (it has no size) and is skipped.
struct TextTarget {
    char* text;
    std::size_t size;
};

// Reads a number at the start of text (optional '-', digits, ',' or '.', digits; no exponent),
// stores it as a float and returns the characters consumed.
int scanDouble(const char* text, float* target);

// The walk behind SScanf. sizes[i] is the byte size of argument i when it is a %s target, else 0.
int vsscan(const char* text, const char* format, AM_ArgList& list, const std::size_t* sizes);

namespace detail {
template <typename T> void scanArg(const T& arg, AM_ArgValue& value, std::size_t& size) {
    value.kind = AM_ArgValue::Pointer;
    if constexpr (std::is_same_v<T, TextTarget>) {
        value.p = arg.text;
        size = arg.size;
    } else if constexpr (std::is_array_v<T>) {
        value.p = &arg[0];
        size = std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char> ? sizeof(T) : 0;
    } else if constexpr (std::is_null_pointer_v<T>) {
        value.p = nullptr;
    } else {
        static_assert(std::is_pointer_v<T>, "SScanf targets are pointers, character arrays or TextTarget");
        value.p = arg;
    }
}
} // namespace detail

// Returns the number of conversions counted as assigned: conversions that find no digits still
// count (they store nothing; %f stores 0). Null targets are skipped and not counted.
template <typename... Args> int SScanf(const char* text, const char* format, const Args&... args) {
    AM_ArgList list;
    if constexpr (sizeof...(Args) == 0) {
        AM_ArgList::collectValues(list, format, true, nullptr, 0);
        return vsscan(text, format, list, nullptr);
    } else {
        AM_ArgValue values[sizeof...(Args)];
        std::size_t sizes[sizeof...(Args)] = {};
        std::size_t i = 0;
        ((detail::scanArg(args, values[i], sizes[i]), ++i), ...);
        AM_ArgList::collectValues(list, format, true, values, static_cast<int>(sizeof...(Args)));
        return vsscan(text, format, list, sizes);
    }
}

} // namespace AM_STD
