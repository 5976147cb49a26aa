// Writing the edited skin back as a layout script.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ViewControl.h"

void AM_ViewMan::saveScript() { AM_printMessage("saving to %s", scriptPath.c_str()); }

void AM_ViewMan::saveScriptAs(AM_ViewControl* control) { (void)control; }

bool AM_ViewMan::writeScriptFile(const std::string& path, const std::string& bytes) {
    (void)path, (void)bytes;
    return false;
}

void AM_ViewMan::reportSaveFailure(const std::string& path) { (void)path; }
