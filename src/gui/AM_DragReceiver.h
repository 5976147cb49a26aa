// What a control that takes drops offers the view manager's drop target: the drag's enter, moves,
// leave and drop. The receiver answers with the session core's drop description and effect.
#pragma once

#include "foundation/AM_DropEffect.h"

namespace AM_DragDrop {

class Receiver {
public:
    virtual ~Receiver() = default;
    virtual void dragEnter(Session& session) = 0;
    virtual void dragOver(Session& session) = 0;
    virtual void dragLeave(Session& session) = 0;
    // True when the drop was taken.
    virtual bool drop(Session& session) = 0;
};

} // namespace AM_DragDrop
