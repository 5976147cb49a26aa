// The editor's copy of one engine module record, with the editor's own mark.
#pragma once

#include <cstdint>

struct AM_ModuleInfo;

struct AM_ViewModuleRecord {
    static constexpr std::int32_t kGuiMark = 0x100; // set on every copy; cleared while a modulator is unused

    // With hasAlternativeNames several zero-terminated names, ended by an empty one.
    char shortName[32] = {};
    char longName[24] = {};
    std::int32_t moduleNumber = -1;
    std::int32_t flags = 0;
    std::uint8_t hasAlternativeNames = 0;

    AM_ViewModuleRecord() = default;
    // A copy of the engine's record with the editor's mark set.
    explicit AM_ViewModuleRecord(const AM_ModuleInfo& info);

    // The short name, or with alternatives any of them, equals text exactly.
    bool matchesShortName(const char* text) const;
};
