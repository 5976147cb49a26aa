// A modal message box of the editor: queued with the view manager, shown by a later tick once the
// box before it has finished. init builds the box from the panes of the skin; a box whose panes
// are missing fails it and is deleted unshown.
#pragma once

class AM_View_BaseModalMessageBox {
public:
    virtual ~AM_View_BaseModalMessageBox() = default;
    virtual bool init() = 0;
    virtual void show() = 0;
    // True once the user has closed the box.
    virtual bool isFinished() const = 0;
    // The box's buttons reached by command ('mmCC', 'mmAC', 'mmDC'), and its end.
    virtual void confirm() {}
    virtual void disagree() {}
    virtual void abort() {}
    virtual void close() {}
};
