// How every patch cable looks (weight, transparency, shading) as one process-wide setting, the state
// of the cable drag in progress, and the counter that hands out cable colours.
#include "patching/AM_WireLook.h"

float AM_wireThickness(int weight) {
    static constexpr float kThickness[] = {9.0f, 7.0f, 3.0f, 1.0f, 3.0f};
    return weight >= 0 && weight <= kWireNatural ? kThickness[weight] : 3.0f;
}

float AM_wireTransparencyAlpha(int transparency) {
    static constexpr float kAlpha[] = {1.0f, 0.5f, 0.35f, 0.2f};
    return transparency >= 0 && transparency <= kWireGhosted ? kAlpha[transparency] : 1.0f;
}

float AM_WireLook::thickness() const {
    return AM_wireThickness(weight);
}
float AM_WireLook::alpha() const {
    return AM_wireTransparencyAlpha(transparency);
}

AM_WireLook& AM_wireLook() {
    static AM_WireLook look;
    return look;
}

namespace {

int& wireColourCounter() {
    static int counter = 0;
    return counter;
}

} // namespace

int AM_nextWireColourIndex() {
    return ++wireColourCounter() % 6;
}
int AM_currentWireColourIndex() {
    return wireColourCounter() % 6;
}

AM_WireGesture& AM_wireGesture() {
    static AM_WireGesture gesture;
    return gesture;
}
