// A float stepped by the same float many times over, each sum rounded as float addition rounds
// it, without the loop where the rounding is known: within one binade every sum moves by the step
// rounded to that binade's spacing, the same each time (a step of exactly half a spacing more than
// a whole number of them would round by the sum's last bit, and takes the loop).
#pragma once

#include <cstdint>

// x after times additions of step (x += step), bit for bit.
float AM_addRepeated(float x, float step, std::int32_t times);
