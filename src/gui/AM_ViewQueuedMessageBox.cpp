/*
 * Shows one queued title and text as a native box and marks it finished once that call returns;
 * the kind string must outlive the box, since only its pointer is kept.
 */
#include "gui/AM_ViewQueuedMessageBox.h"

#include "gui/AM_ViewMessageBox.h"

#include <utility>

AM_ViewQueuedMessageBox::AM_ViewQueuedMessageBox(const char* boxKind, std::string boxTitle, std::string boxText,
                                                 std::string boxButton)
    : kind(boxKind), title(std::move(boxTitle)), text(std::move(boxText)), button(std::move(boxButton)) {}

void AM_ViewQueuedMessageBox::show() {
    AM_showMessageBoxWithCaption(title, title, text);
    finished = true;
}
