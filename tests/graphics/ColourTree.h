// A real colour tree for tests: the part of the view manager that colours ask of their owner.
#pragma once

#include "foundation/AM_ObjectHost.h"
#include "graphics/AM_Colour.h"
#include "guibase/AM_IViewMan.h"

namespace ktest {

class ColourTree : public AM_IViewMan {
public:
    ColourTree() : host(64) {}
    ~ColourTree() override { delete root; }
    ColourTree(const ColourTree&) = delete;
    ColourTree& operator=(const ColourTree&) = delete;

    int32_t nextRunningNumber() override { return running++; }
    AM_Colour* findColour(const char* name) override {
        if (!name) return root;
        return root ? dynamic_cast<AM_Colour*>(root->findByName(name)) : nullptr;
    }
    void addColour(AM_Colour* colour) override {
        colour->setHost(&host);
        if (root)
            root->appendSibling(colour);
        else
            root = colour;
    }

    AM_ObjectHost host;
    AM_Colour* root = nullptr; // owns the list
    int32_t running = 0;
};

} // namespace ktest
