// The modal message box drawn inside the editor: a box pane with a headline, a message and up to
// three buttons, read from a small layout script onto the full-window blocker pane that catches
// every click outside the box. Subclasses give the confirm and disagree handlers; the simple box
// and the two warning boxes of the engine's messages are in AM_View_SimpleMessageBox.h.
//
// Threads: editor thread only.
#pragma once

#include "platform/AM_ViewModalMessageBox.h"

#include <string>

class AM_ViewControl;
class AM_ViewMan;

// Which buttons a box has, and the script that builds it (its top control's parent is
// "*placeholder*").
struct AM_View_ModalMessageLayout {
    bool hasAbortButton;
    bool hasDisagreeButton;
    const char* script;

    // No abort and no disagree button: the simple box and the engine's warnings.
    static const AM_View_ModalMessageLayout& oneButton();
    // An abort button, no disagree button: confirmations.
    static const AM_View_ModalMessageLayout& twoButton();
};

class AM_View_BaseModalMessageBox : public AM_View_IModalMessageBox {
public:
    static constexpr const char* kBlockerName = "ModalMessageBlockerPane";
    static constexpr const char* kMissingControlLine =
        "Error! AM_View_BaseModalMessageBox::init can't find %s";

    AM_View_BaseModalMessageBox(std::string title, std::string text, std::string confirmText,
                                const AM_View_ModalMessageLayout& layout, AM_ViewMan* viewMan);

    std::string getTitle() const override { return title; }
    std::string getText() const override { return text; }
    std::string getConfirmText() const override { return confirmText; }
    // Centres the box in the blocker and raises the blocker above the other controls.
    void show() override;
    void hide() override;
    // Builds the controls; false (each missing control logged) when one is missing, and then the
    // steps that need it are left out.
    bool init() override;
    void onAbortButtonClicked() override { done = true; }
    void close() override;
    const char* getLayoutScript() const override { return layout.script; }
    bool isDone() const override { return done; }

    const AM_View_ModalMessageLayout& getLayout() const { return layout; }
    AM_ViewControl* getBoxPane() const { return boxPane; }
    AM_ViewControl* getBlockerPane() const { return blockerPane; }

protected:
    void markDone() { done = true; }
    AM_ViewMan* getViewMan() const { return viewMan; }

private:
    AM_ViewControl* find(const char* controlName) const;
    // The control of that name, logged when missing.
    AM_ViewControl* require(const char* controlName, bool& ok) const;
    static void setLabel(AM_ViewControl* label, const std::string& value);

    const AM_View_ModalMessageLayout& layout;
    std::string title, text, confirmText;
    AM_ViewMan* viewMan;
    bool done = false;
    AM_ViewControl* blockerPane = nullptr;
    AM_ViewControl* boxPane = nullptr;
    AM_ViewControl* abortButton = nullptr;
    AM_ViewControl* confirmButton = nullptr;
    AM_ViewControl* disagreeButton = nullptr;
    AM_ViewControl* abortLabel = nullptr;
    AM_ViewControl* confirmLabel = nullptr;
    AM_ViewControl* disagreeLabel = nullptr;
    AM_ViewControl* headlineLabel = nullptr;
    AM_ViewControl* messageLabel = nullptr;
};
