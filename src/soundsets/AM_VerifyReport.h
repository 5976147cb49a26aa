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

// "verify for path ... passed." or the problems, then the manifest; CRLF line ends, lines verbatim,
// flushed after each line.
void formatVerifyReport(const VerifyReport& report, std::ostream& out);

} // namespace AM_FileArchive
