// A cell-pattern texture: an activator-inhibitor automaton on a 256 x 256 torus of values 0..1,
// drawn as grey cells. A cell's neighbourhood is the disc of radius radius1 + radius2, weighted
// weight1 within radius1 and -weight2 beyond; a step sets every cell whose sum exceeds the mean sum
// plus offset to 1 and every other to 0. Changing "restart" reseeds the grid at the next draw.
#pragma once

#include "graphics/AM_Shape.h"

#include <vector>

class AM_CellShape : public AM_Shape {
public:
    static constexpr int kSize = 256;
    // Draws between automaton steps, counted over every cell shape.
    static constexpr int kDrawsPerStep = 6;

    // The grid is filled from the process-wide generator, row by row.
    AM_CellShape(AM_IViewMan* owner, int32_t theme);

    const char* getTypeName() const override { return "Cell Shape"; }
    int getColourCount() const override { return 1; }
    int listProperties(AM_ViewProperty* out, int capacity) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    // Reseeds when asked, steps on one draw in six (across all cell shapes) and draws the grid.
    // The overrides are not used: colour 0 is not drawn.
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees, float opacity,
                   AM_Colour* first, AM_Colour* second) override;
    using AM_Shape::drawFrame;

    // One automaton step now.
    void step();
    // Refills the grid from the generator.
    void reseed();
    // Row r, column k at r * kSize + k.
    const std::vector<float>& cells() const { return grid; }
    std::vector<float>& cells() { return grid; }

    // The process-wide generator's next value in 0..1.
    static float nextRandom();
    // Tests only: the generator and the step counter as at load.
    static void resetSharedState();

    float radius1 = 10.0f;
    float radius2 = 20.0f;
    float weight1 = 1.0f;
    float weight2 = 1.0f;
    float offset = 0.0f;
    float restartReference = 0.0f; // not listed: "restart" is compared with it at each draw
    float restart = 1.0f;

private:
    std::vector<float> grid;
    // Step scratch: per row the prefix sums of the row padded by its wrapped-around ends, and the
    // sums per cell.
    std::vector<double> prefix;
    std::vector<double> sums;
};
