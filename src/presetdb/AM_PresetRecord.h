// One preset file collected by the scan, and the per-database statistics of a batch parse.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace AM_Presets {

struct PresetRecord {
    int format = 0; // 1 ".vkp", 3 ".aupreset", 4 ".fxp", 5 ".vstpreset", 7 ".tfx"; 0 skipped
    std::filesystem::path file;
    std::string databaseFolder; // '\' separators, UTF-8
    std::int64_t lastWrite = 0; // seconds since 1970
    std::string author;
    std::string description;
    std::string usage;
    std::string bank;
    std::vector<std::int64_t> tags; // in the order found, no repeats
};

// Kept per database, so two databases scanning at once do not mix their counts.
struct ScanStatistics {
    struct Times {
        double minimum = 0.0;
        double maximum = 0.0;
        double total = 0.0;
    };
    Times scan;
    Times load;
    Times parse;
    std::int64_t files = 0;
    bool timed = false; // false until the first file of a scan is timed
    // "key:value" or "key:sub:value" -> how often it matched no tag.
    std::map<std::string, std::int32_t> droppedTags;

    void reset() {
        scan = load = parse = Times{};
        files = 0;
        timed = false;
    }
    void add(double scanTime, double loadTime, double parseTime);
};

} // namespace AM_Presets
