#include "engine/AM_Silence.h"

#include <gtest/gtest.h>

#include <vector>

// Zeros of either sign are silence; one value that is not, anywhere in either row and for any
// length (across the runs the scans test at a time), is found.
TEST(AM_Silence, OneValueAnywhereInEitherRowIsFoundAndSignedZerosAreSilence) {
    for (int count = 0; count <= 200; ++count) {
        std::vector<float> x(static_cast<std::size_t>(count), -0.0f),
            y(static_cast<std::size_t>(count), 0.0f);
        ASSERT_TRUE(AM_allZero(x.data(), count)) << count;
        ASSERT_TRUE(AM_allZero(x.data(), y.data(), count)) << count;
        for (int at = 0; at < count; ++at) {
            for (std::vector<float>* row : {&x, &y}) {
                (*row)[static_cast<std::size_t>(at)] = 1e-45f; // the smallest magnitude there is
                ASSERT_FALSE(AM_allZero(x.data(), y.data(), count)) << count << " at " << at;
                ASSERT_EQ(AM_allZero(x.data(), count), row != &x) << count << " at " << at;
                (*row)[static_cast<std::size_t>(at)] = row == &x ? -0.0f : 0.0f;
            }
        }
    }
}
