// Search text from the browser's field: the tokenizer, the regular-expression split and the SQL escapes;
// and a saved search's id list as another process may leave it.
#include "presetdb/AM_SearchList.h"
#include "presetdb/AM_SearchTokens.h"
#include "presetdb/AM_SplitByRegex.h"
#include "presetdb/AM_Sqlite.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Each input compiles two regular expressions and tries them at every position: many small blocks,
// which AddressSanitizer's default quarantine (256 MB of them) held as close to 1 GB of memory.
// 16 MB still holds every block that one input frees.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A search text is a line typed into a field: longer inputs only make the regular expressions'
    // recursion (and the run's memory) grow, not the paths taken.
    if (size > 1024) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int depth = 0;
    for (const auto& token : AM_Presets::splitSearchTokens(text)) {
        if (token.empty()) __builtin_trap();
        if (token == "(") ++depth;
        if (token == ")") --depth;
    }
    if (depth != 0) __builtin_trap();
    // A plain set is split without an expression; it must split as the expression would.
    if (AM_STD::splitByRegex(text, "[:=]") != AM_STD::splitByRegex(text, "(?:[:=])")) __builtin_trap();
    AM_STD::splitByRegex(text, "\\s*,\\s*");
    // Whatever an id list holds, what is kept writes back as a list that reads as the same ids.
    const auto ids = AM_Presets::parseIdList(text);
    if (AM_Presets::parseIdList(AM_Presets::joinIdList(ids)) != ids) __builtin_trap();
    // Escaped text never ends a literal early: its quotes come in pairs.
    for (const auto& escaped : {AM_Sqlite::escapeQuotes(text), AM_Sqlite::escapeGlob(text)}) {
        std::size_t quotes = 0;
        for (char c : escaped)
            quotes += c == '\'';
        if (quotes % 2 != 0) __builtin_trap();
    }
    return 0;
}
