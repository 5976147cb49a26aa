// Key to pitch as one table of cases, the MTS-ESP master through the tests' master library, and
// the glide helpers.
#include "voices/AM_VoicePitch.h"
#include "sdk/mts/MTS_Client.h"
#include "support/MtsMasterScope.h"
#include "voices/AM_VoiceData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Every field not set here stays zero, including the glide factor pointer and its count. A
// transpose of -12 is the neutral setting, which gives key 60 a pitch of 60, and the identity
// table makes table mode agree with equal temperament until a test changes an entry.
VoiceCircuitSettings pitchSettings() {
    VoiceCircuitSettings s;
    std::memset(&s, 0, sizeof s);
    s.transpose = -12;
    s.drift = 0;
    for (int k = 0; k < 128; ++k)
        s.tuningTable[k] = static_cast<float>(k);
    return s;
}

// One row of the pitch table. The defaults describe a neutral key, so a row differs from them only
// in what it tests; a tableKey of -1 leaves the identity table untouched.
struct VoicePitchCase {
    const char* name;
    std::int32_t key;
    std::int32_t transpose = -12;
    std::int32_t keyBits = 0;
    std::int32_t tuningMode = 0;
    std::int32_t tableKey = -1; // entry changed to tableValue
    float tableValue = 0.0f;
    std::int32_t drift = 0;
    std::int32_t voice = 0;
    float expected = 0.0f;
};

} // namespace

TEST(AM_VoicePitch, ComputeNotePitchTable) {
    // The index into the table is key + transpose and the pitch is the entry + 12: key 69 at -12
    // reads entry 57, and 57.25 gives 69.25. The index is held to 0..127, so 10 - 24 = -14 reads
    // entry 0. Key bits count from C, so 0x091 has bits 0, 4 and 7 (C, E, G), and a key outside
    // the mask falls to the next allowed one below: 3 - 24 = -21 falls to -24, which sounds as
    // -12.
    const VoicePitchCase cases[] = {
        {"plain key", 60, -12, 0, 0, -1, 0, 0, 0, 60.0f},
        {"transpose 0 is an octave up", 60, 0, 0, 0, -1, 0, 0, 0, 72.0f},
        {"C E G: 61 down to 60", 61, -12, 0x091, 0, -1, 0, 0, 0, 60.0f},
        {"C E G: 62 down to 60", 62, -12, 0x091, 0, -1, 0, 0, 0, 60.0f},
        {"C E G: 63 down to 60", 63, -12, 0x091, 0, -1, 0, 0, 0, 60.0f},
        {"C E G: 64 stays", 64, -12, 0x091, 0, -1, 0, 0, 0, 64.0f},
        {"C E G: 66 down to 64", 66, -12, 0x091, 0, -1, 0, 0, 0, 64.0f},
        {"only B: 60 down to 59", 60, -12, 0x800, 0, -1, 0, 0, 0, 59.0f},
        {"key mask below zero", 3, -24, 0x001, 0, -1, 0, 0, 0, -12.0f},
        {"identity table", 61, -12, 0, 1, -1, 0, 0, 0, 61.0f},
        {"table entry used", 69, -12, 0, 1, 57, 57.25f, 0, 0, 69.25f},
        {"table low clamp", 30, -12, 0, 1, 18, -80.0f, 0, 0, -20.0f},
        {"table high clamp", 90, -12, 0, 1, 78, 400.0f, 0, 0, 172.0f},
        {"table NaN lands low", 90, -12, 0, 1, 78, std::numeric_limits<float>::quiet_NaN(), 0, 0, -20.0f},
        {"key 10 at -24 uses entry 0", 10, -24, 0, 1, 0, 3.5f, 0, 0, 15.5f},
        {"key 127 at +24 uses entry 127", 127, 24, 0, 1, 127, 100.0f, 0, 0, 112.0f},
        {"mode 0: no clamp needed", 127, 24, 0, 0, -1, 0, 0, 0, 163.0f},
        {"drift of voice 3", 60, -12, 0, 0, -1, 0, 1, 3, 60.03f},
        {"drift of voice 13", 60, -12, 0, 0, -1, 0, 1, 13, 59.9678f},
        {"drift off", 60, -12, 0, 0, -1, 0, 0, 13, 60.0f},
    };
    ktest::MtsMasterScope none("");
    MTSClient* client = MTS_RegisterClient();
    for (const VoicePitchCase& c : cases) {
        // Fresh settings for each case, so a table entry changed by one row can't leak into the
        // next.
        VoiceCircuitSettings s = pitchSettings();
        s.transpose = c.transpose;
        s.quantizeKeyBits = c.keyBits;
        s.tuningMode = c.tuningMode;
        if (c.tableKey >= 0) s.tuningTable[c.tableKey] = c.tableValue;
        s.drift = c.drift;
        EXPECT_NEAR(computeNotePitch(s, client, c.key, c.voice, 0), c.expected, 1e-4) << c.name;
    }
    MTS_DeregisterClient(client);
}

// The test master sounds each key it covers half a semitone high, which tells its tuning apart
// from both equal temperament and the identity table.
TEST(AM_VoicePitch, TheMasterRetunesEveryKeyAndTheTableModeIgnoresIt) {
    VoiceCircuitSettings s = pitchSettings();
    {
        ktest::MtsMasterScope master(ktest::MtsMasterScope::testMaster());
        MTSClient* client = MTS_RegisterClient();
        ASSERT_TRUE(MTS_HasMaster(client));
        EXPECT_NEAR(computeNotePitch(s, client, 60, 0, 0), 60.5f, 1e-4);
        EXPECT_NEAR(computeNotePitch(s, client, 69, 0, -1), 69.5f, 1e-4);
        EXPECT_NEAR(mtsNotePitch(client, 57, 15), 57.5f, 1e-4);
        // Keys the master has no entry for keep equal temperament.
        EXPECT_FLOAT_EQ(mtsNotePitch(client, -5, 0), -5.0f);
        EXPECT_FLOAT_EQ(mtsNotePitch(client, 140, 0), 140.0f);
        // The same client still has its master here, so 60.0 instead of 60.5 shows that table mode
        // doesn't consult it.
        s.tuningMode = 1;
        EXPECT_FLOAT_EQ(computeNotePitch(s, client, 60, 0, 0), 60.0f);
        MTS_DeregisterClient(client);
    }
    ktest::MtsMasterScope none("");
    MTSClient* client = MTS_RegisterClient();
    s.tuningMode = 0;
    EXPECT_FLOAT_EQ(computeNotePitch(s, client, 60, 0, 0), 60.0f);
    // A null client is accepted and gives the same pitch as a client without a master.
    EXPECT_FLOAT_EQ(computeNotePitch(s, nullptr, 60, 0, 0), 60.0f);
    MTS_DeregisterClient(client);
}

// Bend settings 0 to 24 are semitones as they stand, while 25 and 26 are indices for 36 and 48.
// Values outside the list are held to its ends.
TEST(AM_VoicePitch, BendRangesAndGlideFactors) {
    EXPECT_EQ(AM_VoicePitch::bendRange(0), 0.0f);
    EXPECT_EQ(AM_VoicePitch::bendRange(2), 2.0f);
    EXPECT_EQ(AM_VoicePitch::bendRange(24), 24.0f);
    EXPECT_EQ(AM_VoicePitch::bendRange(25), 36.0f);
    EXPECT_EQ(AM_VoicePitch::bendRange(26), 48.0f);
    EXPECT_EQ(AM_VoicePitch::bendRange(99), 48.0f);
    EXPECT_EQ(AM_VoicePitch::bendRange(-3), 0.0f);

    VoiceCircuitSettings s = pitchSettings();
    // Without a table the factor is a neutral 1, whatever the voice.
    EXPECT_EQ(AM_VoicePitch::glideFactor(s, 5), 1.0f);
    // An entry f gives the factor 1 + 0.9 f, so 0, 1 and 0.5 become 1.0, 1.9 and 1.45. The
    // settings hold a pointer to the table pointer, hence the extra variable.
    const float factors[3] = {0.0f, 1.0f, 0.5f};
    const float* table = factors;
    s.glideFactors = &table;
    s.glideFactorCount = 3;
    EXPECT_FLOAT_EQ(AM_VoicePitch::glideFactor(s, 0), 1.0f);
    EXPECT_FLOAT_EQ(AM_VoicePitch::glideFactor(s, 1), 1.9f);
    EXPECT_FLOAT_EQ(AM_VoicePitch::glideFactor(s, 5), 1.45f); // 5 mod 3
}

// The range is the percentage of the interval that is glided: the origin is the target minus that
// share of the way. From 48 to 60 at 50 percent that is 60 - 6 = 54, and at 0 the origin is the
// target itself, so nothing glides.
TEST(AM_VoicePitch, GlideOriginFollowsTheRange) {
    EXPECT_FLOAT_EQ(AM_VoicePitch::glideOrigin(48.0f, 60.0f, 100.0f), 48.0f);
    EXPECT_FLOAT_EQ(AM_VoicePitch::glideOrigin(48.0f, 60.0f, 0.0f), 60.0f);
    EXPECT_FLOAT_EQ(AM_VoicePitch::glideOrigin(48.0f, 60.0f, 50.0f), 54.0f);
}
