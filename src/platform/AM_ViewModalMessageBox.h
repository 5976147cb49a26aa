// A modal message box of the editor: queued with the view manager, which owns it from then on,
// shows the oldest one on a later tick once the box before it is done, and deletes each box on the
// tick after it is done. init builds the box's controls; a box whose init fails is deleted unshown.
// The base box that draws itself from a small layout script lives with the layouters.
#pragma once

#include <string>

class AM_View_IModalMessageBox {
public:
    virtual ~AM_View_IModalMessageBox() = default;
    // The texts are copies.
    virtual std::string getTitle() const { return {}; }
    virtual std::string getText() const { return {}; }
    virtual std::string getConfirmText() const { return {}; }
    virtual std::string getAbortText() const { return "Cancel"; }
    virtual std::string getDisagreeText() const { return "No"; }
    virtual void show() = 0;
    virtual void hide() {}
    virtual bool init() = 0;
    // The buttons' handlers ('mmCC', 'mmAC', 'mmDC'); the command handler calls close after each.
    virtual void onConfirmButtonClicked() {}
    virtual void onAbortButtonClicked() {}
    virtual void onDisagreeButtonClicked() {}
    virtual void close() {}
    virtual const char* getLayoutScript() const { return ""; }
    // True once a button was clicked or the box was closed.
    virtual bool isDone() const = 0;
};
