// Logging for the archive code: texts are formatted with {} placeholders first and logged
// verbatim, so a '%' in a path or a library message is never read as a conversion code.
// Include from .cpp files of this folder only (pulls in fmt).
#pragma once

#include "foundation/AM_Log.h"

#include <fmt/format.h>
#include <string>
#include <utility>

template <typename... Args> void archiveLog(fmt::format_string<Args...> format, Args&&... args) {
    const std::string text = fmt::format(format, std::forward<Args>(args)...);
    AM_printMessage("%s", text);
}
