// Drag actions and drop effects (XDND action names on X11), and the drop description block shown
// with a drag, built and parsed.
#include "platform/AM_DragDropWin.h"

#include "sdk/win32/TextConversion.h"

#include <cstring>

namespace AM_Win {

// Three vocabularies are translated here: action bits, of which 2 is move, 4 copy and 8 link, drop
// effects, and XDND action names. Some functions take masks and test bits, others take exactly one
// value and send combinations to their default. The rest packs an image type and two fixed-size
// texts into a byte block and reads them back, with both directions sharing the same offsets. In
// this function any permitted effect also brings in bits 1, 16 and 32, so copy alone gives 4 + 1 +
// 16 + 32 = 53, and no effect gives 0.
uint32_t allowedActionsFromEffects(uint32_t effects) {
    uint32_t actions = 0;
    if (effects & kEffectMove) actions |= 2;
    if (effects & kEffectCopy) actions |= 4;
    if (effects & kEffectLink) actions |= 8;
    if (actions) actions |= 1 | 16 | 32;
    return actions;
}

// Link is in the result whatever was chosen, even for 0. Bits 1 and 16 count as move and 32 as
// copy, so a mask of 4 gives link and copy, and 53 gives all three.
uint32_t entryEffect(uint32_t chosen) {
    uint32_t e = kEffectLink;
    if (chosen & (1 | 2 | 16)) e |= kEffectMove;
    if (chosen & (4 | 32)) e |= kEffectCopy;
    return e;
}

// Groups the bits as entryEffect does, but over the whole allowed mask; 0 still offers link.
uint32_t sourceEffects(uint32_t allowed) {
    uint32_t e = kEffectLink;
    if (allowed & (1 | 16 | 2)) e |= kEffectMove;
    if (allowed & (32 | 4)) e |= kEffectCopy;
    return e;
}

// Takes a single action. A combination such as 6 falls to the default, which is a different result
// from the one for 0.
int32_t dropImageType(uint32_t action) {
    switch (action) {
    case 0:
        return kImageNone;
    case 1:
    case 2:
        return kImageMove;
    case 4:
        return kImageCopy;
    case 8:
        return kImageLink;
    case 16:
    case 32:
        return kImageLabel;
    default:
        return kImageNoImage;
    }
}

// Expects one effect. No effect or a combination gives an empty string, which effectFromActionName
// reads back as no effect.
const char* effectActionName(uint32_t effect) {
    switch (effect) {
    case kEffectCopy:
        return "XdndActionCopy";
    case kEffectMove:
        return "XdndActionMove";
    case kEffectLink:
        return "XdndActionLink";
    default:
        return "";
    }
}

uint32_t effectFromActionName(std::string_view name) {
    if (name == "XdndActionCopy") return kEffectCopy;
    if (name == "XdndActionMove") return kEffectMove;
    if (name == "XdndActionLink") return kEffectLink;
    return kEffectNone;
}

namespace {

// The size of each text field in UTF-16 units, closing zero included. The fields take 520 bytes
// each, at offsets 4 and 524, and end at byte 1044.
constexpr std::size_t kTextUnits = 260;

// Writes no terminator: it relies on the block being zero-filled and keeps at most 259 units, so
// the last one stays zero. Units go low byte first, as getText reads them.
void putText(std::string& block, std::size_t at, std::string_view text) {
    std::u16string wide = win32::utf8ToWideSkippingInvalid(text);
    if (wide.size() > kTextUnits - 1) {
        wide.resize(kTextUnits - 1);
        if (wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back(); // half a pair
    }
    for (std::size_t i = 0; i < wide.size(); ++i) {
        block[at + 2 * i] = static_cast<char>(wide[i] & 0xFF);
        block[at + 2 * i + 1] = static_cast<char>(wide[i] >> 8);
    }
}

// Needs a zero within the 260 units, else the field is malformed and gives nothing. It does not
// check the block's length, so the caller must do that first.
std::optional<std::string> getText(std::string_view block, std::size_t at) {
    std::u16string wide;
    for (std::size_t i = 0; i < kTextUnits; ++i) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(block[at + 2 * i]) |
                                                 static_cast<unsigned char>(block[at + 2 * i + 1]) << 8);
        if (c == 0) return win32::wideToMultiByte(wide);
        wide.push_back(c);
    }
    return std::nullopt;
}

} // namespace

std::string buildDropDescription(int32_t imageType, std::string_view message, std::string_view insert) {
    std::string block(kDropDescriptionSize, '\0');
    const uint32_t t = static_cast<uint32_t>(imageType);
    for (int i = 0; i < 4; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<char>((t >> (8 * i)) & 0xFF);
    // Without a message the insert is left out too, and both fields stay zero, which parses as two
    // empty texts.
    if (!message.empty()) {
        putText(block, 4, message);
        putText(block, 4 + 2 * kTextUnits, insert);
    }
    return block;
}

std::optional<DropDescription> parseDropDescription(std::string_view block) {
    // The exact size is checked before any byte is indexed, here and in getText.
    if (block.size() != kDropDescriptionSize) return std::nullopt;
    DropDescription d;
    uint32_t t = 0;
    for (int i = 0; i < 4; ++i)
        t |= static_cast<uint32_t>(static_cast<unsigned char>(block[static_cast<std::size_t>(i)])) << (8 * i);
    d.imageType = static_cast<int32_t>(t);
    auto message = getText(block, 4), insert = getText(block, 4 + 2 * kTextUnits);
    if (!message || !insert) return std::nullopt;
    d.message = *message, d.insert = *insert;
    return d;
}

} // namespace AM_Win

namespace AM_DragDrop {

// Groups single actions as entryEffect does but never adds link, and a mask with several bits
// gives no effect.
uint32_t mapActionToDropEffect(uint32_t action) {
    switch (action) {
    case 1:
    case 2:
    case 16:
        return AM_Win::kEffectMove;
    case 4:
    case 32:
        return AM_Win::kEffectCopy;
    case 8:
        return AM_Win::kEffectLink;
    default:
        return AM_Win::kEffectNone;
    }
}

} // namespace AM_DragDrop
