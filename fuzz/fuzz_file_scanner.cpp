// The file-type scanner's entry points on real files: one input written under several names (a
// preset, a favourites file, a soundset, no extension), scanned singly, by kind and as a folder.
#include "FuzzFiles.h"
#include "presetfile/AM_ParserScan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& scratch = kfuzz::ScratchFolder::get();
    scratch.clear();
    const char* names[] = {"Bass.vkp", "Lead.h2p",        "Marks.tavr-fav", "Set.tavr-soundset",
                           "plain",    "Sub/.hidden.vkp", "__MACOSX/x.vkp", "Sub/Deep/Pad.vkp"};
    for (const char* n : names) {
        const auto p = scratch.write(n, data, size);
        const AM_Parser::TypeScanResult r = AM_Parser::scanFile(p, "Korvane", "ENV1");
        if (r.type < AM_Parser::kScanLoadable || r.type > AM_Parser::kScanUnreadable) std::abort();
        (void)AM_Parser::determineTypeFromFile(p);
        (void)AM_Parser::determineTypeFromFile(p, std::string_view("Korvane"));
    }
    const int folder = AM_Parser::scanFolder(scratch.path(), "Korvane", "");
    if (folder < 0 || folder > 3) std::abort();
    (void)AM_Parser::scanFile(scratch.path() / "missing.vkp", "Korvane", "");
    (void)AM_Parser::scanFile(scratch.path(), "Korvane", "");
    return 0;
}
