// The plain exports the installer calls: build number, plug-in names, write-permission test, shortcut
// resolver, log and test hooks, with wide texts converted to UTF-8.
#include "plugin/AM_InstallerExports.h"

#include "engine/AM_PluginDefinition.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_String.h"
#include "sdk/win32/ShellLinks.h"
#include "sdk/win32/TextConversion.h"

#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::size_t kPathBuffer = 260;

// wchar_t (UTF-32 here) to UTF-16; what is no character becomes U+FFFD.
std::u16string utf16Of(const wchar_t* text) {
    std::u16string out;
    for (const wchar_t* p = text; *p != 0; ++p) {
        std::uint32_t c = static_cast<std::uint32_t>(*p);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// The framework's wide string of text; a null text fails its "parameter error" assertion.
AM_String stringOf(const wchar_t* text) {
    AM_String s("");
    const std::u16string wide = text != nullptr ? utf16Of(text) : std::u16string();
    s.append(text != nullptr ? wide.data() : nullptr, static_cast<int>(wide.size()));
    return s;
}

std::mutex shortcutMutex;
char shortcutTarget[kPathBuffer] = {};

} // namespace

extern "C" {

std::int32_t getBuildNo() {
    return 13510;
}

const char* AM_Installer_getPlugName(std::int32_t n) {
    AM_printMessage("getPlugName %d", n);
    const PluginDefinition* table = AM_pluginDefinitions();
    std::int32_t count = 0;
    while (count < kAM_PluginDefinitionCount && table[count].pluginId != 0)
        ++count;
    if (n < 0 || n >= count) {
        AM_printMessage("getPlugName %d: the library holds %d plug-in definitions", n, count);
        return "";
    }
    return table[n].name;
}

void postInstall() {}

std::int32_t checkWritePermissions(const wchar_t* path) {
    if (path == nullptr) {
        AM_printMessage("%s", "checkWritePermissions without a path");
        return 0;
    }
    std::filesystem::path folder(win32::wideToMultiByte(utf16Of(path)));
    std::error_code error;
    while (!std::filesystem::is_directory(folder, error)) {
        const std::filesystem::path parent = folder.parent_path();
        if (parent.empty() || parent == folder) break;
        folder = parent;
    }
    // The effective user's rights, as the access check of an impersonation token gives them;
    // a read-only file system refuses even the superuser.
    return faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 ? 1 : 0;
}

const char* resolveShortcut(const wchar_t* path) {
    std::lock_guard<std::mutex> lock(shortcutMutex);
    shortcutTarget[0] = 0;
    try {
        const AM_String name = stringOf(path);
        AM_printMessage("Trying to resolve link called %S", &name);
        const std::filesystem::path link(win32::wideToMultiByte(utf16Of(path)));
        const auto target = win32::readLink(link);
        // A target that does not fit the buffer is no answer rather than a cut path.
        if (target && target->native().size() < kPathBuffer)
            std::memcpy(shortcutTarget, target->c_str(), target->native().size() + 1);
        const AM_String found(shortcutTarget);
        AM_printMessage("What we found was: %S", &found);
        AM_printMessage("(equally): %s", shortcutTarget);
    } catch (const char* text) {
        AM_printMessage("resolveShortcut: %s", text);
        shortcutTarget[0] = 0;
    }
    return shortcutTarget;
}

void Function1() {
    AM_printMessage("%s", "HELLO WORLD!");
}

void Function2(const wchar_t* text) {
    try {
        const AM_String s = stringOf(text);
        AM_printMessage("Log: %S", &s);
    } catch (const char* failure) {
        AM_printMessage("Function2: %s", failure);
    }
}

} // extern "C"
