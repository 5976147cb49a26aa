// Narrow (UTF-8) text to the wide form of a path, for callers that keep wide path strings.
#pragma once

#include <string>
#include <string_view>

std::wstring AM_toWidePath(std::string_view narrow);
