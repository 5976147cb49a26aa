// A preset list item's wide name, converted from its UTF-8 name on first use and kept.
#include "presetdb/AM_PresetListItem.h"

#include "sdk/win32/TextConversion.h"

namespace AM_Presets {

const std::u16string& PresetListItem::wideName() const {
    if (!wideReady_) {
        wideName_ = win32::multiByteToWide(name);
        wideReady_ = true;
    }
    return wideName_;
}

} // namespace AM_Presets
