// What every format's editor window test checks the same way on the test skin: a host change drawn
// in the pad and the knob, and the everyday gestures on the knob (sustain of the first envelope):
// the right-click menu with its reset and typed value, the keyboard focus a click takes with arrow,
// page and undo keys, Escape giving the keys back, and the hover tip with name and value.
#pragma once

#include "EditorTestRig.h"

#include <functional>
#include <string>
#include <vector>

class AM_AGG_ViewMan;

namespace keditor {

// The knob's centre in editor pixels.
constexpr int kKnobX = kKnobLeft + kKnobSize / 2, kKnobY = kKnobTop + kKnobSize / 2;

// The host set attack to 75 % and sustain to 25 % of full: the puck and the arc show it.
void expectHostChangeDrawn(const HostWindow& parent, int fullArc);

struct EditorProbe {
    std::function<void()> step;               // one turn of the host's loop: events, then the timer
    std::function<float()> sustain;           // sustain as the plug-in's side sees it
    std::function<AM_AGG_ViewMan*()> manager; // the open editor's view manager
};

// Right-clicks the knob and chooses item in the menu that shows (none when it has no such item);
// the menu's texts, empty when no menu showed.
std::vector<std::string> chooseFromKnobMenu(HostWindow& parent, XWindowId editor, const EditorProbe& probe,
                                            const std::string& item);

// Right-clicks (or clicks with that button) the editor's point (x, y) and chooses item in the menu
// that shows, as above.
std::vector<std::string> chooseFromMenuAt(HostWindow& parent, XWindowId editor,
                                          const std::function<void()>& step, int x, int y,
                                          const std::string& item, unsigned button = 3);

// The gestures, in one window; sustain ends at 40 % of its travel.
void runEverydayGestures(HostWindow& parent, XWindowId editor, const EditorProbe& probe);

} // namespace keditor
