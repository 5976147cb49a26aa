// What a modulation client asks of the modulation assigner it is connected to. The assigner, a
// patching view above the controls, implements it.
#pragma once

class AM_Colour;
class AM_View_ModClient;

class AM_IModAssigner {
public:
    virtual ~AM_IModAssigner() = default;
    virtual void addClient(AM_View_ModClient* client) = 0;
    virtual void forgetClient(const AM_View_ModClient* client) = 0;
    // True while the assigner shows its matrix (clients then draw their modulation rings).
    virtual bool showsMatrix() const = 0;
    // Shows the depth of each routing of its source again.
    virtual void publish() = 0;
    virtual AM_Colour* beamColour() const = 0;
    virtual AM_Colour* beamHighlightColour() const = 0;
};
