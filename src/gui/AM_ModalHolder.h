// What keeps the editor modal while a native dialog is open; the view manager owns the current one
// and deletes it when it is replaced or cleared.
#pragma once

class AM_ModalHolder {
public:
    virtual ~AM_ModalHolder() = default;
};
