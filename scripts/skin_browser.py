"""The preset browser of Korvane's editor: the "Browser" page (folder tree or tag filter, the preset
list with its search field, the inspector) and the frame's save and soundset buttons. make_skin.py
calls page() for the page and frame_buttons() for the top bar; both write through its Script."""

# The browser's children are found by these names; the three panes are laid out by the browser,
# the rows inside them by stacks, top to bottom or left to right.
ROW = 20            # a row of buttons or the search field
ICON = 20           # a square button
SPACING = 8         # between the three panes
COLUMNS = 4         # tree 1, list 2, inspector 1


def command_code(text):
    return (ord(text[0]) << 24) | (ord(text[1]) << 16) | (ord(text[2]) << 8) | ord(text[3])


def stack(s, name, w, h, parent, horizontal=False, flexible=False, spacing=0):
    s.control("Layout-Stack", name, 0, 0, w, h, parent)
    if horizontal:
        s.prop(name, "orientation", "horizontal")
    if spacing:
        s.prop(name, "spacing", f"{spacing}")
    if flexible:
        flex(s, name)


def flex(s, name, across=True):
    s.prop(name, "Resize Type V", "Flexible")
    if across:
        s.prop(name, "Resize Type H", "Flexible")


def button(s, name, caption, w, parent, action=None, size=9):
    """A button whose caption is a label inside it: hidden with the button, clicks pass to it."""
    s.control("Button On-Off", name, 0, 0, w, ROW, parent)
    s.colours(name, "KvTab", "KvBorder", "none", "KvAccent")
    if action:
        s.prop(name, "ActionID", "%X" % command_code(action))
    s.label(name + "L", caption, 0, 0, w, ROW, name, size=size, colour="KvText")
    s.prop(name + "L", "clickThrough", "yes")


def left_pane(s, w):
    stack(s, "_PresetManagerStack", w, 400, "KvBrowser", spacing=4)
    stack(s, "_DisplayRootStack", w, ROW, "_PresetManagerStack", horizontal=True, spacing=2)
    button(s, "_FolderUpButton", "\u2191", ICON, "_DisplayRootStack", "folU", size=11)
    s.label("_DisplayPathLabel", "", 0, 0, w - 2 * ICON - 4, ROW, "_DisplayRootStack", size=9, align=0,
            colour="KvDim")
    button(s, "_ClearFolderButton", "\u00d7", ICON, "_DisplayRootStack", "cleF", size=12)
    stack(s, "_PresetManagerFrameStack", w, 300, "_PresetManagerStack", flexible=True)
    s.control("PresetManager", "_PresetManagerView", 0, 0, w, 300, "_PresetManagerFrameStack")
    s.colours("_PresetManagerView", "KvField", "KvText", "KvHeader", "KvAccent", "KvBorder", "KvTrack")
    flex(s, "_PresetManagerView")
    stack(s, "_TagFilterFrameStack", w, 300, "_PresetManagerStack", flexible=True)
    s.control("TagFilter", "_TagFilterView Main", 0, 0, w, 300, "_TagFilterFrameStack")
    s.colours("_TagFilterView Main", "KvField", "KvBorder", "KvHeader", "KvText", "KvHeader", "KvHeaderLine",
              "KvBorder", "KvTab", "KvBorder", "KvText", "KvAccent", "KvAccent", "KvTabText", "KvMeterHot",
              "KvMeterHot", "KvText", "KvField", "KvBorder", "KvTrack", "KvSection", "KvSection", "KvBorder",
              "KvTabText", "KvAccent2")
    s.prop("_TagFilterView Main", "tag item spacing", "8")
    s.prop("_TagFilterView Main", "tag text marginH", "5")
    flex(s, "_TagFilterView Main")
    half = (w - 4) // 2
    stack(s, "KvBrowseModes", w, ROW, "_PresetManagerStack", horizontal=True, spacing=4)
    button(s, "_DirectoryButton", "Folders", half, "KvBrowseModes")
    button(s, "_SearchButton", "Tags", half, "KvBrowseModes")
    stack(s, "KvBrowseShow", w, ROW, "_PresetManagerStack", horizontal=True, spacing=4)
    third = (w - 8) // 3
    # Lit while junk or empty folders are hidden.
    button(s, "_ShowJunkButton", "Hide junk", third, "KvBrowseShow", "tgsj")
    button(s, "_ShowEmptyFoldersButton", "Hide empty", third, "KvBrowseShow", "tgef")
    button(s, "_ShowTagInspectorButton", "Tag info", third, "KvBrowseShow", "tgti")
    button(s, "KvInstallSoundset", "Install Soundset...", w, "_PresetManagerStack", "insS")


def middle_pane(s, w):
    stack(s, "_PresetSelectorStack", w, 400, "KvBrowser", spacing=4)
    stack(s, "KvSearchRow", w, ROW, "_PresetSelectorStack", horizontal=True, spacing=4)
    s.label("KvSearchL", "Search", 0, 0, 44, ROW, "KvSearchRow", size=10, align=0, colour="KvDim")
    s.control("TextInput", "_SearchTextInput", 0, 0, w - 44 - 60 - ICON - 12, ROW, "KvSearchRow")
    s.colours("_SearchTextInput", "KvTab", "KvSection", "KvText", "KvDim", "KvDim", "KvTrack", "KvAccent")
    s.prop("_SearchTextInput", "labeltext", "")
    s.prop("_SearchTextInput", "displayTextSize", "10.00")
    s.prop("_SearchTextInput", "labelTextAlignment", "0")
    s.control("StateButton", "_DatabaseUpdateIndicator", 0, 0, 60, ROW, "KvSearchRow")
    button(s, "_ViewMenuButtonPS", "\u2261", ICON, "KvSearchRow", size=12)
    s.control("PresetSelector", "_PresetSelectorView", 0, 0, w, 300, "_PresetSelectorStack")
    s.colours("_PresetSelectorView", "KvField", "KvText", "KvHeader", "KvAccent", "KvBorder", "KvTrack",
              "KvAccent", "KvAccent", "KvField", "KvHeader", "KvDim", "KvDim", "KvField", "KvHeader")
    s.prop("_PresetSelectorView", "ScrollType", "auto")
    flex(s, "_PresetSelectorView")
    stack(s, "KvRestoreRow", w, ROW, "_PresetSelectorStack", horizontal=True, spacing=4)
    button(s, "_RestoreButton", "Restore", 70, "KvRestoreRow")
    s.label("_RestoreLabel", "", 0, 0, w - 74, ROW, "KvRestoreRow", size=9, align=0, colour="KvDim")


def right_pane(s, w):
    stack(s, "_PresetInspectorStack", w, 400, "KvBrowser", spacing=4)
    stack(s, "KvInfoRow", w, ROW, "_PresetInspectorStack", horizontal=True, spacing=4)
    s.label("KvInfoT", "PRESET INFO", 0, 0, w - ICON - 4, ROW, "KvInfoRow", size=10, align=0, colour="KvDim")
    button(s, "_ViewMenuButtonPI", "\u2261", ICON, "KvInfoRow", size=12)
    s.control("PresetInspector", "_PresetInspectorView", 0, 0, w, 300, "_PresetInspectorStack")
    s.colours("_PresetInspectorView", "KvField", "KvBorder", "KvHeader", "KvText", "KvHeader", "KvHeaderLine",
              "KvTab", "KvBorder", "KvText", "KvField", "KvText", "KvField", "KvDim", "KvField", "KvText",
              "KvField", "KvBorder", "KvTrack")
    # Tag chips far enough apart, with room inside, to read as separate chips.
    s.prop("_PresetInspectorView", "tag item spacing", "8")
    s.prop("_PresetInspectorView", "tag text marginH", "5")
    flex(s, "_PresetInspectorView")


def page(s, x, y, w, h, parent, mask):
    """The browser over the page's rectangle."""
    s.control("PresetBrowser", "KvBrowser", x, y, w, h, parent, mask)
    s.colours("KvBrowser", "KvBack", "none", "KvField", "KvBorder", "KvMeter", "KvTrack", "KvField", "KvAccent",
              "KvAccent", "KvTrack")
    s.prop("KvBrowser", "columns", f"{COLUMNS}")
    s.prop("KvBrowser", "spacing", f"{SPACING}")
    unit = (w - (COLUMNS - 1) * SPACING) // COLUMNS
    left_pane(s, unit)
    middle_pane(s, 2 * unit + SPACING)
    right_pane(s, unit)


def frame_buttons(s, x, parent, page_index):
    """Save the sound (a click opens the save dialog) and the browser's way in, beside the preset
    name: "Browse" shows the browser page and, pressed again, the first page."""
    s.control("PresetSaver", "KvSave", x, 10, 48, 20, parent)
    s.colours("KvSave", "KvTab", "KvBorder")
    s.label("KvSaveL", "Save", x, 10, 48, 20, parent, size=10, colour="KvText")
    s.prop("KvSaveL", "clickThrough", "yes")
    s.control("Button On-Off", "KvBrowse", x + 52, 10, 52, 20, parent)
    s.colours("KvBrowse", "KvTab", "KvBorder", "none", "KvAccent")
    # The page parameter first: the on value is kept inside the bound parameter's range.
    s.param("KvBrowse", "Button Value", "PCore", "PAGE")
    s.prop("KvBrowse", "onValue", f"{page_index}")
    s.label("KvBrowseL", "Browse", x + 52, 10, 52, 20, parent, size=10, colour="KvText")
    s.prop("KvBrowseL", "clickThrough", "yes")
