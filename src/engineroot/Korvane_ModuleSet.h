// The product's own modules, as the engine root asks for them while it builds the tree. The
// modules live in folders above the engine's, so the engine holds only this interface; the set
// that builds them is handed to the engine by whoever creates it (the plug-in adapters).
#pragma once

class AM_GridCircuit;
class Korvane_AudioMan;

class Korvane_ModuleSet {
public:
    virtual ~Korvane_ModuleSet() = default;

    // Everything of the tree before the effect grid, in tree order: the parameter-modulation
    // modules, the voice circuit with its voice modules, the sequencer and the oscilloscope.
    virtual void createVoiceModules(Korvane_AudioMan& engine) const = 0;
    // The effects, into the grid the engine has just added.
    virtual void createEffects(Korvane_AudioMan& engine, AM_GridCircuit& grid) const = 0;
};
