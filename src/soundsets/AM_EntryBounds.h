// How large an archive entry may unpack to, by its kind, and how far it may expand: checked over
// the whole listing before anything is written, so a small archive cannot fill a disk.
#pragma once

#include "presetfile/AM_HostStateCheck.h"
#include "soundsets/AM_FileArchive.h"

#include <optional>
#include <string>

namespace AM_FileArchive {

// A preset is read whole by the engine, which takes no state above its bound; the NKS container
// adds little. Images and documents are far below these in any soundset; other
// content (wavetables, samples, module data) is bounded only by the ratio and the free space.
constexpr std::uint64_t kMaxPresetEntryBytes = AM_HostStateCheck::kMaxStateBytes + (std::uint64_t{1} << 20);
constexpr std::uint64_t kMaxImageEntryBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kMaxDocumentEntryBytes = std::uint64_t{256} << 20;
// Deflate reaches about 1000:1 on blank text; real presets, images and documents stay under
// 20:1. Entries of up to 1 MB may expand as far as they like.
constexpr std::uint64_t kMaxExpansionRatio = 100;
constexpr std::uint64_t kFreelyExpandingBytes = std::uint64_t{1} << 20;

// Why the entry is refused, or nothing.
std::optional<std::string> entrySizeProblem(const Entry& entry);
// The first refused entry of the reader's listing, as a message naming it and the archive.
std::optional<std::string> oversizedEntry(const Reader& reader);

} // namespace AM_FileArchive
