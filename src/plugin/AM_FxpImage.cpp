// Building the ".fxp" program image of a state (header, name and opaque chunk) and splitting a preset
// file name into name and extension.
#include "plugin/AM_FxpImage.h"

#include <algorithm>
#include <cstring>

namespace AM_Fxp {

namespace {
void putBigEndian(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}
void putTag(std::uint8_t* at, const char* tag) {
    std::memcpy(at, tag, 4);
}
} // namespace

std::vector<std::uint8_t> buildProgramImage(const char* state, std::size_t size, std::int32_t pluginId,
                                            std::int32_t parameterCount, const std::string& programName) {
    // The byte-size field is 32 bits: a state that does not fit gives no image.
    if (!state || size == 0 || size > 0x7fffffffu - kHeaderBytes) return {};
    std::vector<std::uint8_t> image(size + kHeaderBytes, 0);
    std::uint8_t* p = image.data();
    putTag(p + 0, "CcnK");
    putBigEndian(p + 4, static_cast<std::uint32_t>(size + 52));
    putTag(p + 8, "FPCh");
    putBigEndian(p + 12, 1);
    putBigEndian(p + 16, static_cast<std::uint32_t>(pluginId));
    putBigEndian(p + 20, 1);
    putBigEndian(p + 24, static_cast<std::uint32_t>(parameterCount));
    const std::string& name = programName.empty() ? std::string("initialize") : programName;
    std::memcpy(p + 28, name.data(), std::min(name.size(), kNameBytes - 1));
    putBigEndian(p + 56, static_cast<std::uint32_t>(size));
    std::memcpy(p + kHeaderBytes, state, size);
    return image;
}

bool splitPresetFileName(const std::string& text, std::string& name, std::string& extension) {
    if (text.size() <= 4) return false;
    std::size_t split = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '.' && text.size() - i - 1 >= 3) split = i;
    if (split == std::string::npos) {
        name = text;
        extension.clear();
    } else {
        name = text.substr(0, split);
        extension = text.substr(split);
    }
    return true;
}

} // namespace AM_Fxp
