// The base of a palette's clients: leaving the palette when destroyed, rebuilding the items and
// naming the client after its control.
#include "patching/iPaletteClient.h"

#include "gui/AM_ViewControl.h"
#include "patching/AM_View_Palette.h"

iPaletteClient::~iPaletteClient() {
    if (palette) palette->clientGone(this);
}

std::vector<PaletteItem>& iPaletteClient::rebuildItems() {
    updateItems();
    return items;
}

const char* iPaletteClient::getClientName() const {
    const auto* control = dynamic_cast<const AM_ViewControl*>(this);
    return control ? control->getName() : "";
}
