// The parts of soundset verification that work on collected findings alone: matching presets, NKS
// presets and NKS previews per sub-product, and writing a report.
#pragma once

#include "soundsets/AM_FileArchive.h"

#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace AM_FileArchive {

// Sub-product -> preset keys (path below the top and sub-product folders, extensions removed).
using PairingTable = std::unordered_map<std::string, std::unordered_set<std::string>>;

// Adds a problem for every preset, NKS preset and preview without its counterparts and for preset names
// used twice. Messages of one kind come sorted, so reports are reproducible.
void verifyPresetPairs(VerifyReport& report, const PairingTable& presets, const PairingTable& nksPresets,
                       const PairingTable& previews, const std::vector<std::string>& subProducts);

// The folder rules of a content file p below the top folder ("Presets", "NKS Presets", "NKS Previews"):
// without factory content a file needs a folder of its own below the sub-product folder; the second
// element of p names the sub-product (written to subProduct) and must be one of the list, exactly.
// True when it added a problem.
bool verifyFolders(const std::vector<std::string>& subProducts, const std::filesystem::path& p,
                   VerifyReport& report, const std::string& top, std::string& subProduct,
                   bool factoryContent);

// "verify for path ... passed." or the problems, then the manifest; CRLF line ends, lines verbatim,
// flushed after each line.
void formatVerifyReport(const VerifyReport& report, std::ostream& out);

} // namespace AM_FileArchive
