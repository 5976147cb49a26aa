// The captured arguments of one log, print or scan call.
// Arguments are typed at the call site (a variadic template), then laid out in the order of the
// format's conversions, one 64-bit entry each, so a format means the same in every call.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

struct AM_ArgValue {
    enum Kind : std::uint8_t { Int, Double, Pointer };
    Kind kind = Int;
    std::int64_t i = 0;
    double d = 0.0;
    const void* p = nullptr;
};

class AM_ArgList {
public:
    static constexpr int kMaxEntries = 100;

    std::uint64_t entries[kMaxEntries] = {};
    std::int32_t readIndex = 0;
    std::int32_t count = 0;

    // Read the entry at readIndex and advance; past count they throw
    // "Error in getNextInt" / "Error in getNextDouble" / "Error in getNextPtr" as char*.
    int getNextInt();
    double getNextDouble();
    void* getNextPtr();

    // Fills the list from typed arguments in the order of the format's conversions.
    // wide: every entry keeps all 64 bits (scanning, where every argument is a pointer).
    template <typename... Args>
    static void collect(AM_ArgList& list, const char* format, bool wide, const Args&... args) {
        if constexpr (sizeof...(Args) == 0) {
            collectValues(list, format, wide, nullptr, 0);
        } else {
            const AM_ArgValue values[] = {toArg(args)...};
            collectValues(list, format, wide, values, static_cast<int>(sizeof...(Args)));
        }
    }

    // The format walk behind collect: takes values in order as the conversions ask for them.
    static void collectValues(AM_ArgList& list, const char* format, bool wide, const AM_ArgValue* values,
                              int valueCount);

    template <typename T> static AM_ArgValue toArg(const T& v) {
        AM_ArgValue a;
        if constexpr (std::is_same_v<T, std::string>) {
            a.kind = AM_ArgValue::Pointer;
            a.p = v.c_str();
        } else if constexpr (std::is_enum_v<T>) {
            a.kind = AM_ArgValue::Int;
            a.i = static_cast<std::int64_t>(v);
        } else if constexpr (std::is_integral_v<T>) {
            a.kind = AM_ArgValue::Int;
            a.i = static_cast<std::int64_t>(v);
        } else if constexpr (std::is_floating_point_v<T>) {
            a.kind = AM_ArgValue::Double;
            a.d = static_cast<double>(v);
        } else if constexpr (std::is_null_pointer_v<T>) {
            a.kind = AM_ArgValue::Pointer;
            a.p = nullptr;
        } else if constexpr (std::is_array_v<T>) {
            a.kind = AM_ArgValue::Pointer;
            a.p = static_cast<const void*>(&v[0]);
        } else {
            static_assert(std::is_pointer_v<T>,
                          "AM_ArgList takes integers, floats, pointers and std::string");
            a.kind = AM_ArgValue::Pointer;
            a.p = static_cast<const void*>(v);
        }
        return a;
    }
};
