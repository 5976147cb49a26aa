// The defaults of the view manager interface that need complete types.
#include "guibase/AM_IViewMan.h"

#include "guibase/AM_UndoObject.h"

void AM_IViewMan::addPendingUndo(AM_UndoObject* record) {
    delete record;
}
