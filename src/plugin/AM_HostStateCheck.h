// Whether bytes a host hands back as our state are a state this plug-in wrote, checked before
// the engine reads any of it: the engine's reader takes any text and loads what it recognises,
// so an empty, random, foreign or cut-off state would otherwise "load" and change nothing (or
// half the patch) while the host is told it worked.
//
// A state is: an optional "#pgm=" line, then the preset text, which opens with its meta block or
// a directive line, has an "#AM=" line naming the product, and ends with either a complete data
// section ("$$$$" and a size, then the encoded records, whose checksum and record chain must
// hold) or, for a text without one, its line feed and terminating zero.
#pragma once

#include <string>
#include <string_view>

namespace AM_HostStateCheck {

// True when text is such a state of productName; otherwise false with why set to a short reason
// for the log line.
bool isOwnState(std::string_view text, std::string_view productName, std::string* why = nullptr);

} // namespace AM_HostStateCheck
