// The settings store's text file (in place of the registry) on arbitrary bytes: any file reads
// without a fault, and a value written into it reads back exactly, with the file's other keys kept.
#include "FuzzFiles.h"
#include "sdk/win32/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using win32::SettingsRoot;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& scratch = kfuzz::ScratchFolder::get();
    scratch.clear();
    const auto user = scratch.write("user/settings.txt", data, size);
    win32::FileSettingsStore store(user, scratch.path() / "shared" / "settings.txt");

    // Keys and names taken from the input itself as well as fixed ones.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = text.find('\n');
    const std::string key = cut == std::string::npos ? text.substr(0, 16) : text.substr(0, cut).substr(0, 40);
    for (const std::string& k : {std::string("Software\\tavr\\Korvane"), key}) {
        (void)store.readString(SettingsRoot::CurrentUser, k, "Data");
        (void)store.readString(SettingsRoot::LocalMachine, k, "Data");
    }
    const auto before = store.readString(SettingsRoot::CurrentUser, "Software\\tavr\\Korvane", "Other");
    const std::string value = text.substr(text.size() / 2);
    if (store.writeString(SettingsRoot::CurrentUser, "Software\\tavr\\Korvane", "Data", value)) {
        const auto back = store.readString(SettingsRoot::CurrentUser, "Software\\tavr\\Korvane", "Data");
        if (!back || *back != value) std::abort();
        if (store.readString(SettingsRoot::CurrentUser, "Software\\tavr\\Korvane", "Other") != before)
            std::abort();
    }
    return 0;
}
