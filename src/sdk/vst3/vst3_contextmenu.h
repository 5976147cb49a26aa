// Our declarations of the VST3 context-menu interfaces for x86-64 Linux, in the SDK's names: the
// host's component handler that makes a menu for a parameter, the menu and its items' targets.
#pragma once

#include "sdk/vst3/vst3_vst.h"

namespace Steinberg {
namespace Vst {

class IContextMenuTarget : public FUnknown {
public:
    virtual tresult executeMenuItem(int32 tag) = 0;
    KORVANE_VST3_IID(0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D)
};

struct IContextMenuItem {
    enum Flags : int32 {
        kIsSeparator = 1 << 0,
        kIsDisabled = 1 << 1,
        kIsChecked = 1 << 2,
        kIsGroupStart = 1 << 3 | kIsDisabled,
        kIsGroupEnd = 1 << 4 | kIsSeparator,
    };
    String128 name;
    int32 tag;
    int32 flags;
};

class IContextMenu : public FUnknown {
public:
    using Item = IContextMenuItem;
    virtual int32 getItemCount() = 0;
    virtual tresult getItem(int32 index, Item& item, IContextMenuTarget** target) = 0;
    virtual tresult addItem(const Item& item, IContextMenuTarget* target) = 0;
    virtual tresult removeItem(const Item& item, IContextMenuTarget* target) = 0;
    virtual tresult popup(int32 x, int32 y) = 0;
    KORVANE_VST3_IID(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D)
};

class IComponentHandler3 : public FUnknown {
public:
    // A menu (reference owned by the caller) with the host's items for the parameter, or nullptr.
    virtual IContextMenu* createContextMenu(IPlugView* plugView, const ParamID* paramID) = 0;
    KORVANE_VST3_IID(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB)
};

} // namespace Vst
} // namespace Steinberg
