// A float stepped by the same float many times over, each sum rounded as float addition rounds
// it, without the loop where the rounding is known: within one binade every sum moves by the step
// rounded to that binade's spacing, the same each time (a step of exactly half a spacing more than
// a whole number of them would round by the sum's last bit, and takes the loop).
#pragma once

#include <cstdint>

// x after times additions of step (x += step), bit for bit.
float AM_addRepeated(float x, float step, std::int32_t times);
// x gliding toward target in times equal steps, as AM_addRepeated(x, (target - x) * (1.0f / times),
// times) rounds it, bit for bit: in a few integer steps where x and target are positive and share
// a binade and times is a power of two (a step is then a whole number of spacings over times).
float AM_glideRepeated(float x, float target, std::int32_t times);
