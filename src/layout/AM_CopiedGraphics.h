// The graphic each editor remembers by the composite view's "Copy Graphic", which the edit-mode
// field's graphic menu offers to paste; an entry clears itself with its graphic.
#pragma once

class AM_Graphic;
class AM_IViewMan;

// nullptr when the editor remembers none (or its graphic is gone).
AM_Graphic* AM_copiedGraphicOf(const AM_IViewMan* viewMan);
void AM_rememberCopiedGraphic(const AM_IViewMan* viewMan, AM_Graphic* graphic);
