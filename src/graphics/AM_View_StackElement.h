// The layers of a graphic stack: folders composite their children in an offscreen context of their
// own, images draw any graphic of the view manager (a PNG, a shape or a filter graphic) with their
// own bounds, opacity and blend mode. Within a folder the last child is painted first and the
// first child last, on top; a filter graphic acts on what its folder holds when it is reached.
#pragma once

#include "graphics/AM_ViewNode.h"
#include "graphics/AM_WatchedPointer.h"
#include "guibase/AM_ViewProperty.h"

class AM_View_StackElement : public AM_ViewNode, public iView_PropertyInterface {
public:
    static constexpr int kNameSize = 32;
    static constexpr int kOwnPropertyCount = 3;

    // Named "Element n" from a process-wide counter (the first element made gets 1).
    AM_View_StackElement();
    ~AM_View_StackElement() override = default;

    const char* getName() const override { return name; }
    bool isHidden() const override { return hidden; }
    void setHidden(bool on) override;
    AM_Rect getBounds() const override { return bounds; }
    void notifyListener(const float* values, int count) override;
    void setName(const char* text);
    // The node view folds a folder's rows and renames elements in place.
    bool isCollapsed() const override { return collapsed; }
    void setCollapsed(bool on) override { collapsed = on; }
    bool canRename() const override { return true; }
    // A move in the tree (the node view) tells the listener, as a change of values does.
    void changed() override { notifyListener(nullptr, 0); }
    void rename(const char* text) override { setName(text); }
    // x and y change; the listener hears the new position.
    void moveBy(float dx, float dy) override;
    // Width and height change, each at least 1 afterwards; the listener hears the new size.
    void resizeBy(float dw, float dh) override;
    // The controller must be a tree object (a control): it is watched, so an element that outlives
    // it (held by an undo record) stops telling it. Other controllers are not kept.
    void setListener(iView_StackController* object) override;
    iView_StackController* getListener() const { return listenerObject ? listener : nullptr; }
    int listProperties(AM_ViewProperty* out, int capacity) override;

    void setBounds(const AM_Rect& rect) { bounds = rect; }
    int32_t getElementId() const { return elementId; }
    void setElementId(int32_t id) { elementId = id; }

    AM_Rect bounds{0.0f, 0.0f, 100.0f, 100.0f};
    float opacity = 100.0f;
    int32_t blendMode = 1;

protected:
    iView_StackController* listener = nullptr;
    AM_Watched<AM_Tree> listenerObject; // the listener as a tree object; cleared when it is destroyed
    int32_t elementId = 0;
    bool hidden = false;
    bool collapsed = false;
    char name[kNameSize] = {};
};

class AM_View_StackFolder : public AM_View_StackElement {
public:
    static constexpr int kContextCount = 3;

    AM_View_StackFolder() = default;
    // Releases the three contexts.
    ~AM_View_StackFolder() override;
    AM_View_StackFolder(const AM_View_StackFolder&) = delete;
    AM_View_StackFolder& operator=(const AM_View_StackFolder&) = delete;

    bool isFolder() const override { return true; }
    int32_t getFolderValue() const override { return folderValue; }
    void setFolderValue(int32_t value) override { folderValue = value; }
    // Folders move and resize their children instead of themselves.
    void moveBy(float dx, float dy) override;
    void resizeBy(float dw, float dh) override;
    void render(AM_Context* destination, float position) override;
    // Contexts of the rectangle times the GUI scale, cleared; the bounds become the rectangle's size.
    void prepare(AM_IViewMan* viewMan, const AM_Rect& rect) override;
    void writeLines(std::FILE* stream, AM_View_StackGraphic* stack, int32_t id) override;

    AM_Context* getContext(int i) const { return i >= 0 && i < kContextCount ? contexts[i] : nullptr; }

private:
    AM_Context* contexts[kContextCount] = {};
    int32_t folderValue = 0;
};

class AM_View_StackImage : public AM_View_StackElement {
public:
    AM_View_StackImage() = default;
    ~AM_View_StackImage() override = default;

    bool isImage() const override { return true; }
    void render(AM_Context* destination, float position) override;
    void writeLines(std::FILE* stream, AM_View_StackGraphic* stack, int32_t id) override;
    // The element's own three, then the graphic's.
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // Takes the graphic's name; with a rectangle, the graphic's size centred in it.
    virtual void setGraphic(AM_Graphic* graphic, const AM_Rect* rect);
    AM_Graphic* getGraphic() const { return graphic; }

private:
    AM_Graphic* graphic = nullptr; // not owned
};
