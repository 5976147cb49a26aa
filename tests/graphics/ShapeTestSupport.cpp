/*
 * Turns a type name into a newly allocated vector shape, so a test can go through the shapes by
 * name without knowing their classes. Names are compared exactly, case and blanks included: "Cell
 * Shape" matches, "cell shape" does not. The caller owns the result, while the owner is passed on
 * as a plain pointer.
 */
#include "graphics/ShapeTestSupport.h"

#include "graphics/AM_CaptionRect.h"
#include "graphics/AM_CellShape.h"
#include "graphics/AM_RoundRect.h"
#include "graphics/AM_ShapeCirc.h"
#include "graphics/AM_ShapeHexaRect.h"
#include "graphics/AM_ShapeRotateTri.h"
#include "graphics/AM_ShapeStar.h"
#include "graphics/AM_ShapeTickRing.h"

namespace ktest {

std::unique_ptr<AM_Shape> makeShape(const std::string& type, AM_IViewMan* owner) {
    if (type == "circ") return std::make_unique<AM_ShapeCirc>(owner, 0);
    if (type == "rotate tri") return std::make_unique<AM_ShapeRotateTri>(owner, 0);
    if (type == "tick ring") return std::make_unique<AM_ShapeTickRing>(owner, 0);
    if (type == "rounded rect") return std::make_unique<AM_RoundRect>(owner, 0);
    if (type == "captioned rect") return std::make_unique<AM_CaptionRect>(owner, 0);
    if (type == "star shape") return std::make_unique<AM_ShapeStar>(owner, 0);
    if (type == "hexarect") return std::make_unique<AM_ShapeHexaRect>(owner, 0);
    if (type == "Cell Shape") return std::make_unique<AM_CellShape>(owner, 0);
    // A name in kShapeTypes without a branch above ends here, so a loop over that table would get
    // a null shape.
    return nullptr;
}

} // namespace ktest
