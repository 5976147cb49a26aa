// Whether bytes a host hands back as our state are a state this plug-in wrote, checked before
// the engine reads any of it: the engine's reader takes any text and loads what it recognises,
// so an empty, random, foreign or cut-off state would otherwise "load" and change nothing (or
// half the patch) while the host is told it worked.
//
// A state is: an optional "#pgm=" line, then the preset text, which opens with its meta block or
// a directive line, has an "#AM=" line naming the product, and ends with either a complete data
// section ("$$$$" and a size, then the encoded records, whose checksum and record chain must
// hold) or, for a text without one, its line feed and terminating zero. Nothing but zeros follows
// that end, except the seal the engine writes behind it: "#crc32=" and eight hex digits of the
// CRC-32 of every byte before it but a leading "#pgm=" line (a rename), and a line feed. A sealed state must
// match its seal; one without (written before states carried it) is taken on its structure alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace AM_HostStateCheck {

// The largest state or preset file taken, checked before it is read whole. The largest factory
// preset has 9.5 KB, a state with every parameter changed and every text value full under 25 KB,
// and the reader refuses a data section above 1 MB. 16 MB is far above any state this product
// writes, and keeps a damaged or hostile file from costing seconds and gigabytes.
constexpr std::size_t kMaxStateBytes = std::size_t{16} << 20;

// True when text is such a state of productName; otherwise false with why set to a short reason
// for the log line.
bool isOwnState(std::string_view text, std::string_view productName, std::string* why = nullptr);

// text (the writer's, ending in its zero) with the seal appended.
std::string seal(std::string_view text);
// The state without its seal, where it ends in one (whether or not the seal matches).
std::string_view withoutSeal(std::string_view text);
// False for a sealed text whose seal does not match; true for a matching or absent seal.
bool sealMatches(std::string_view text);

} // namespace AM_HostStateCheck
