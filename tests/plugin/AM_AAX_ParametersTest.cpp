// The AAX data model through the calls a host makes: the parameter list, host updates, the
// bypass packet, the private data, the chunk, custom data, notifications and the state checks.
#include "AaxTestHost.h"
#include "engine/AM_CircuitContext.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_NameSlot.h"
#include "params/ParameterInfo.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using atest::Instance;

namespace {

// Gives the id text the host list is expected to use: lower-case hexadecimal with no prefix, so
// 255 becomes "ff" and 1000 becomes "3e8". The cast is there because %x takes an unsigned
// argument.
std::string hexOf(std::int32_t n) {
    char t[16];
    std::snprintf(t, sizeof t, "%x", static_cast<unsigned>(n));
    return t;
}

// The first published record (not a meter) that satisfies the test; -1 when none.
std::int32_t findPublished(Korvane_AudioMan& e, const std::function<bool(const ParameterInfo&)>& test) {
    for (std::int32_t n = 0; n < e.getNumParameters(true); ++n) {
        const ParameterInfo* p = e.getParameterInfo(n, true);
        // Meters are passed over because positionOfPublished gives them no place in the host list,
        // so a test could not reach them by id. The null check has to come first, since kind()
        // reads the record.
        if (p != nullptr && p->kind() != AM_ParamKind::kMeter && test(*p)) return n;
    }
    return -1;
}

// The same scan over the internal numbering, which is what the false argument selects. Meters are
// not passed over here, so a test that cannot use one must exclude it itself. The index is handed
// on as well, for conditions that have to ask the engine about that index. The result is -1 when
// nothing fits.
std::int32_t findInternalAt(Korvane_AudioMan& e,
                            const std::function<bool(const ParameterInfo&, std::int32_t)>& test) {
    for (std::int32_t n = 0; n < e.getNumParameters(false); ++n) {
        const ParameterInfo* p = e.getParameterInfo(n, false);
        if (p != nullptr && test(*p, n)) return n;
    }
    return -1;
}

std::int32_t findInternal(Korvane_AudioMan& e, const std::function<bool(const ParameterInfo&)>& test) {
    // Drops the index for tests that need only the record. Capturing by reference is enough,
    // because the scan ends before this function returns.
    return findInternalAt(e, [&](const ParameterInfo& i, std::int32_t) { return test(i); });
}

// Takes the state as a host does: ask for the size, allocate a record for it, then have it filled.
// The failures are EXPECT and not ASSERT because gtest allows ASSERT only in functions returning
// void. The caller casts the returned bytes to AAX_SPlugInChunk.
std::vector<char> takeChunk(AM_AAX_Parameters& p) {
    std::uint32_t size = 0;
    EXPECT_EQ(p.GetChunkSize(AM_AAX_Parameters::kChunkId, &size), AAX_SUCCESS);
    // The filling is not zero, so a terminating zero found later must have been written by
    // GetChunk and cannot be left over from the allocation.
    std::vector<char> record(AAX_ChunkRecordBytes(size), '\x55');
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    std::memcpy(chunk->fName, "host name", 10);
    EXPECT_EQ(p.GetChunk(AM_AAX_Parameters::kChunkId, chunk), AAX_SUCCESS);
    return record;
}

// The four bytes serve in both directions: they go in holding the block id and come back holding
// the size of that block. For the state block this query also prepares the data that the next read
// hands out.
std::uint32_t propertySize(AM_AAX_Parameters& p, std::uint32_t block) {
    std::uint32_t buffer = block, written = 0;
    EXPECT_EQ(p.GetCustomData(AM_AAX_Parameters::kPropertySize, 4, &buffer, &written), AAX_SUCCESS);
    EXPECT_EQ(written, 4u);
    return buffer;
}

// The second that fixedClock reports. It is shared by the tests and keeps its last value, so a
// test that depends on the time sets it before it creates its Instance.
std::int64_t fixedNow = 1000;
std::int64_t fixedClock() {
    return fixedNow;
}

// Declare it before the Instance, so that the creation time already comes from the fixed clock.
// The destructor puts the null clock back even when an ASSERT leaves the test early, which keeps
// the fixed time out of the tests that follow.
struct ClockScope {
    ClockScope() { AM_AAX_Parameters::setWallClock(&fixedClock); }
    ~ClockScope() { AM_AAX_Parameters::setWallClock(nullptr); }
};

// Takes the editor's place at the other end of the link and keeps what it is told, in order. The
// data model is given a pointer to it, so a test has to register null before this object goes out
// of scope.
class RecordingEditor : public AM_AAX_EditorLink {
public:
    void extern_setParameter(std::int32_t index, float value) override { changes.emplace_back(index, value); }
    void presentPresetChanged() override { ++presets; }
    std::vector<std::pair<std::int32_t, float>> changes;
    int presets = 0;
};

} // namespace

// Reading stops at the first character that is no hexadecimal digit: "12g4" gives 0x12, which is
// 18. Text without a leading digit gives 0, the same result as the real id "0", so the number
// alone cannot tell "MasterBypassID" from published parameter 0.
TEST(AM_AAX_ParseHexId, ReadsHexadecimalDigitsUntilTheFirstOther) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0", 0},       {"1f", 31}, {"3e8", 1000}, {"ff", 255},           {"FF", 255},  {"aBc", 0xABC},
        {"12g4", 0x12}, {"zz", 0},  {"", 0},       {"MasterBypassID", 0}, {nullptr, 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(AM_AAX_parseHexId(text), value) << (text ? text : "(null)");
}

// Walks the published parameters beside the host list and keeps count of the position each should
// have. If published 2 were a meter, published 0 and 1 would sit at positions 1 and 2, and
// published 3 at position 3.
TEST(AM_AAX_Parameters, TheListIsTheMasterBypassThenEveryPublishedParameterButTheMeters) {
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    AAX_CParameterManager& list = p.ParameterManager();

    // The cast to the bool parameter type gives typed access to the value and also proves that the
    // first entry was made as a switch and not as a number.
    auto* bypass = dynamic_cast<AAX_CParameter<bool>*>(list.GetParameter(0));
    ASSERT_NE(bypass, nullptr);
    EXPECT_STREQ(bypass->Identifier(), "MasterBypassID");
    EXPECT_STREQ(bypass->Name().Get(), "Master Bypass");
    EXPECT_EQ(bypass->GetNumberOfSteps(), 2);
    EXPECT_EQ(bypass->GetType(), AAX_eParameterType_Discrete);
    EXPECT_TRUE(bypass->Automatable());
    EXPECT_FALSE(bypass->GetValue());
    AAX_CString text;
    bypass->GetValueString(&text);
    EXPECT_STREQ(text.Get(), "bypass");
    bypass->SetValue(true);
    bypass->GetValueString(&text);
    EXPECT_STREQ(text.Get(), "on");

    // Counting starts at 1 because the master bypass holds position 0 and has no published index.
    std::int32_t listed = 1, meters = 0;
    for (std::int32_t n = 0; n < e.getNumParameters(true); ++n) {
        const ParameterInfo* info = e.getParameterInfo(n, true);
        ASSERT_NE(info, nullptr);
        const std::int32_t at = p.positionOfPublished(n);
        if (info->kind() == AM_ParamKind::kMeter) {
            EXPECT_EQ(at, -1) << n;
            ++meters;
            continue;
        }
        // An ASSERT, because one wrong position would shift the comparison for the parameters
        // after it.
        ASSERT_EQ(at, listed) << n;
        ++listed;
        AAX_IParameter* a = list.GetParameter(at);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::string(a->Identifier()), hexOf(n));
        EXPECT_STREQ(a->Name().Get(), info->longName);
        EXPECT_TRUE(a->Automatable());
        const float value = e.getParameterValue(n, true);
        // Integer and reference parameters are read back as whole numbers. Their step count is the
        // difference of the bounds, so a range from 0 to 7 is expected to report 7.
        if (info->kind() == AM_ParamKind::kInteger || info->kind() == AM_ParamKind::kReference) {
            std::int32_t v = 0;
            ASSERT_TRUE(a->GetValueAsInt32(&v)) << n;
            EXPECT_EQ(v, static_cast<std::int32_t>(value)) << n;
            EXPECT_EQ(a->GetNumberOfSteps(),
                      static_cast<std::int32_t>(info->maxValue) - static_cast<std::int32_t>(info->minValue));
        } else {
            float v = 0.0f;
            ASSERT_TRUE(a->GetValueAsFloat(&v)) << n;
            // The tolerance grows with the range but does not drop below 1e-4: a range of 100
            // allows 0.01, a range of 0.5 still allows 0.0001.
            EXPECT_NEAR(v, value, 1e-4f * std::max(1.0f, std::fabs(info->maxValue - info->minValue))) << n;
            // Continuous parameters get one step per hundredth: a range from -12 to 12 gives 2400
            // steps. Rounding keeps a product that lands just below a whole number from losing a
            // step.
            EXPECT_EQ(a->GetNumberOfSteps(),
                      static_cast<std::int32_t>(std::lround((info->maxValue - info->minValue) * 100.0)));
        }
        // Nothing has been changed since the instance was set up, so the value the host sees must
        // also be its default.
        EXPECT_EQ(a->GetNormalizedDefaultValue(), a->GetNormalizedValue()) << n;
    }
    EXPECT_EQ(list.NumParameters(), listed);
    // Reaches the length by a second route, from the engine's own count, so the list can hold
    // neither extra entries at its end nor a meter.
    EXPECT_EQ(list.NumParameters(), 1 + e.getNumParameters(true) - meters);

    EXPECT_STREQ(list.GetParameter(p.positionOfPublished(0))->Identifier(), "0");
}

// Follows one host update: the id text names a published index, the normalized value is spread
// over that parameter's range, the engine takes it and the change counter goes up by one.
TEST(AM_AAX_Parameters, AHostUpdateReachesThePublishedParameterItsIdNames) {
    Instance host;
    ktest::LogCapture log;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    // AM_AAX_parseHexId would read 0 from this text, so the refusal shows that an unknown id is
    // not taken for published parameter 0. A refused update must not count as a change either.
    EXPECT_EQ(p.UpdateParameterNormalizedValue("not-there", 0.5, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(p.getChangeCounter(), 0u);

    // The range must not be empty, or a moved value could not be told from an unmoved one.
    // Parameters with the refresh flag are left out because they trigger UpdateParametersInHost,
    // which this test expects not to happen.
    const std::int32_t n = findPublished(e, [](const ParameterInfo& i) {
        return i.kind() == AM_ParamKind::kFloat && i.maxValue > i.minValue &&
               !(i.flags & AM_ParamFlag::kRefreshesBrowser);
    });
    ASSERT_GE(n, 0);
    const ParameterInfo& info = *e.getParameterInfo(n, true);
    std::int32_t changes = 0;
    ASSERT_EQ(p.UpdateParameterNormalizedValue(hexOf(n).c_str(), 0.25, AAX_eUpdateSource_Parameter),
              AAX_SUCCESS);
    // The normalized value maps linearly: for a range from -10 to 10, 0.25 gives -10 + 0.25 * 20 =
    // -5.
    EXPECT_NEAR(e.getParameterValue(n, true), info.minValue + 0.25f * (info.maxValue - info.minValue), 1e-4f);
    // One accepted update after one refused gives 1. GetNumberOfChanges must report the same
    // number to the host.
    EXPECT_EQ(p.getChangeCounter(), 1u);
    p.GetNumberOfChanges(&changes);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(log.contains("UpdateParametersInHost"));

    // Upper-case digits name the same parameter; the id is hexadecimal, not decimal.
    if (e.getNumParameters(true) > 255 && p.positionOfPublished(255) > 0) {
        const ParameterInfo& i255 = *e.getParameterInfo(255, true);
        const char* id = p.ParameterManager().GetParameter(p.positionOfPublished(255))->Identifier();
        EXPECT_STREQ(id, "ff");
        ASSERT_EQ(p.UpdateParameterNormalizedValue("ff", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
        EXPECT_NEAR(e.getParameterValue(255, true), i255.maxValue, 1e-3f);
    }
}

// Such a change can come in by two routes, as a host update under a published id or as custom data
// under an internal index. Both have to end in a refresh of the host's values, so each route is
// tried with a parameter of its own numbering.
TEST(AM_AAX_Parameters, AParameterThatChangesThePresetRefreshesEveryHostValue) {
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    const std::int32_t published = findPublished(
        e, [](const ParameterInfo& i) { return (i.flags & AM_ParamFlag::kRefreshesBrowser) != 0; });
    // Complex parameters and meters are excluded because the value sent below is a single
    // four-byte float.
    const std::int32_t internal = findInternal(e, [](const ParameterInfo& i) {
        return (i.flags & AM_ParamFlag::kRefreshesBrowser) != 0 && i.kind() != AM_ParamKind::kComplex &&
               i.kind() != AM_ParamKind::kMeter;
    });
    // Whether such a parameter exists depends on the engine's list. One of the two routes is
    // enough to run the test; only without both is it skipped.
    if (published < 0 && internal < 0) GTEST_SKIP() << "no parameter changes the preset";
    if (published >= 0) {
        ktest::LogCapture log;
        ASSERT_EQ(
            p.UpdateParameterNormalizedValue(hexOf(published).c_str(), 1.0, AAX_eUpdateSource_Parameter),
            AAX_SUCCESS);
        EXPECT_EQ(log.count("AM_AAX_Parameters::UpdateParametersInHost()"), 2); // the line and its end
    }
    if (internal >= 0) {
        ktest::LogCapture log;
        const float v = e.getParameterInfo(internal, false)->maxValue;
        // A block number that is an internal parameter index addresses that parameter directly,
        // with its plain value and not a normalized one.
        ASSERT_EQ(p.SetCustomData(static_cast<std::uint32_t>(internal), 4, &v), AAX_SUCCESS);
        EXPECT_EQ(log.count("AM_AAX_Parameters::UpdateParametersInHost()"), 2);
    }
}

// Covers the way from the engine to the outside. Callback kind 1 reports a changed parameter: it
// goes to the host's list when the internal index has a published one, and otherwise to the
// registered editor. Kind 2 reports a changed preset and goes to the editor.
TEST(AM_AAX_Parameters, EngineChangesLandOnTheHostParameterOfTheirPublishedId) {
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    // A published parameter after as many skipped meters as possible shows a shifted position.
    std::int32_t last = -1;
    for (std::int32_t n = 0; n < e.getNumParameters(true); ++n) {
        const ParameterInfo* i = e.getParameterInfo(n, true);
        if (i->kind() == AM_ParamKind::kFloat && i->maxValue > i->minValue) last = n;
    }
    ASSERT_GE(last, 0);
    const ParameterInfo& info = *e.getParameterInfo(last, true);
    // The callback speaks in internal indices while the host list follows the published ones, so
    // the index has to be converted before the call.
    const std::int32_t internal = e.getInternalIndex(last);
    const float target = info.minValue + 0.75f * (info.maxValue - info.minValue);
    e.setParameterValue(last, target, true);
    // The handler is static and finds its data model through the pointer argument. After the call
    // the host's copy must hold the value the engine was just given.
    AM_AAX_Parameters::handleEngineCallback(1, internal, &p, 0);
    float hostValue = 0.0f;
    ASSERT_TRUE(p.ParameterManager().GetParameter(p.positionOfPublished(last))->GetValueAsFloat(&hostValue));
    EXPECT_NEAR(hostValue, target, 1e-4f * (info.maxValue - info.minValue));

    // Without a published id the registered editor hears of it.
    RecordingEditor editor;
    // The pointer itself travels as raw bytes, so the variable must have the base type: the
    // receiver reads these bytes back as an AM_AAX_EditorLink pointer, with no conversion from the
    // derived class.
    AM_AAX_EditorLink* link = &editor;
    ASSERT_EQ(p.SetCustomData(AM_AAX_Parameters::kEditorInterface, sizeof link, &link), AAX_SUCCESS);
    // An index counts as hidden when it has no published index, or when its published index leads
    // back to a different internal one. Checking only for a negative number would miss the second
    // case.
    const std::int32_t hidden = findInternalAt(e, [&](const ParameterInfo& i, std::int32_t index) {
        const std::int32_t pub = e.getPublishedIndex(index);
        return (pub < 0 || e.getInternalIndex(pub) != index) && i.kind() == AM_ParamKind::kFloat;
    });
    ASSERT_GE(hidden, 0);
    AM_AAX_Parameters::handleEngineCallback(1, hidden, &p, 0);
    ASSERT_EQ(editor.changes.size(), 1u);
    EXPECT_EQ(editor.changes[0].first, hidden);
    AM_AAX_Parameters::handleEngineCallback(2, 0, &p, 0);
    EXPECT_EQ(editor.presets, 1);
    // Registering null ends the link. The repeated preset callback must then leave the count at 1,
    // and the data model no longer points at an object that is about to be destroyed.
    link = nullptr;
    p.SetCustomData(AM_AAX_Parameters::kEditorInterface, sizeof link, &link);
    AM_AAX_Parameters::handleEngineCallback(2, 0, &p, 0);
    EXPECT_EQ(editor.presets, 1);
}

// A bypass change passes through two calls: the host update marks it as pending, and
// GenerateCoefficients posts it to the algorithm. The mark is cleared only by a successful post,
// so a failed one is tried again on the next call.
TEST(AM_AAX_Parameters, TheMasterBypassIsPostedToTheAlgorithmAndAFailedPostIsRetried) {
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    // With nothing pending the call succeeds and posts nothing.
    EXPECT_EQ(p.GenerateCoefficients(), AAX_SUCCESS);
    EXPECT_TRUE(host.controller.posts.empty());
    // The dispatcher knows a single packet, which ties the bypass parameter to algorithm field 0.
    ASSERT_EQ(p.PacketDispatcher().Registrations().size(), 1u);
    EXPECT_EQ(p.PacketDispatcher().Registrations()[0].parameterId, "MasterBypassID");
    EXPECT_EQ(p.PacketDispatcher().Registrations()[0].field, 0);

    ASSERT_EQ(p.UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Parameter),
              AAX_SUCCESS);
    EXPECT_TRUE(p.isBypassChangePending());
    EXPECT_EQ(p.getChangeCounter(), 0u); // the bypass is not part of the state
    // Makes one post fail. The error has to reach the caller and the pending mark has to survive,
    // or the algorithm would never hear of the new bypass state.
    host.controller.failPosts = 1;
    EXPECT_EQ(p.GenerateCoefficients(), AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE(p.isBypassChangePending());
    EXPECT_EQ(p.GenerateCoefficients(), AAX_SUCCESS);
    EXPECT_FALSE(p.isBypassChangePending());
    ASSERT_EQ(host.controller.posts.size(), 1u);
    EXPECT_EQ(host.controller.posts[0].first, 0);
    // The packet is a four-byte integer holding 1, with its lowest byte first.
    EXPECT_EQ(host.controller.posts[0].second, (std::vector<unsigned char>{1, 0, 0, 0}));
    EXPECT_EQ(host.bypassPacket, 1);
    // The mark is gone after the successful post, so another call must not send the same packet
    // again.
    EXPECT_EQ(p.GenerateCoefficients(), AAX_SUCCESS);
    EXPECT_EQ(host.controller.posts.size(), 1u);
}

// Field 4 receives the engine pointer, once for each pointer-sized element of the buffer. The same
// call brings the host's sample rate into the engine's circuit context. Other fields, a missing
// engine and a missing controller are refused.
TEST(AM_AAX_Parameters, ResetFieldDataHandsTheEngineOutOnlyThroughItsField) {
    {
        // The false argument leaves out the initialisation, so the data model has no engine to
        // hand out.
        Instance host(false);
        ktest::LogCapture log;
        AM_AudioMan* data[2] = {nullptr, nullptr};
        EXPECT_EQ(host.params->ResetFieldData(4, data, sizeof data), AAX_ERROR_INVALID_FIELD_INDEX);
        EXPECT_TRUE(log.contains("Failed acquiring AudioMan!"));
        EXPECT_EQ(data[0], nullptr);
    }
    struct Case {
        float hostRate, contextRate; // 0: refused, the default rate stays
    };
    // Rates of 48000 and 44100 are taken over. With 0, 1 and 100 the engine keeps 44100 and a line
    // about the sample rate is logged.
    for (const Case c : {Case{48000.0f, 48000.0f}, Case{44100.0f, 44100.0f}, Case{0.0f, 0.0f},
                         Case{1.0f, 0.0f}, Case{100.0f, 0.0f}}) {
        SCOPED_TRACE(c.hostRate);
        Instance host(false);
        host.controller.sampleRate = c.hostRate;
        ASSERT_EQ(host.init(), AAX_SUCCESS);
        const float expected = c.contextRate > 0.0f ? c.contextRate : 44100.0f;
        // Capturing starts after init, so the sample rate line checked below must come from
        // ResetFieldData itself.
        ktest::LogCapture log;
        AM_AudioMan* data[3] = {nullptr, nullptr, nullptr};
        // The size is given in bytes. Two pointers' worth is passed for an array of three, so the
        // last element must stay null; filling by any other measure would show there.
        ASSERT_EQ(host.params->ResetFieldData(4, data, 2 * sizeof(void*)), AAX_SUCCESS);
        EXPECT_TRUE(log.contains("AM_AAX_Parameters::ResetFieldData AudioMen: 2"));
        EXPECT_EQ(data[0], host.params->getEngine());
        EXPECT_EQ(data[1], host.params->getEngine());
        EXPECT_EQ(data[2], nullptr);
        const AM_CircuitContext& ctx = *host.params->getEngine()->getCircuitContext();
        EXPECT_EQ(ctx.sampleRate, expected);
        // The values derived from the rate must change together with it: at 48000 both are
        // 1/48000, about 0.0000208, once as a float and once as a double.
        EXPECT_FLOAT_EQ(ctx.inverseSampleRate, 1.0f / expected);
        EXPECT_DOUBLE_EQ(ctx.secondsPerFrame, 1.0 / static_cast<double>(expected));
        EXPECT_EQ(log.contains("sample rate"), c.contextRate == 0.0f);
        // A refused field must also leave its memory as it was, which the filling of nines shows.
        for (AAX_CFieldIndex other : {0, 1, 3, 5, 8, 9}) {
            unsigned char bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
            EXPECT_EQ(host.params->ResetFieldData(other, bytes, sizeof bytes), AAX_ERROR_INVALID_FIELD_INDEX)
                << other;
            EXPECT_EQ(bytes[3], 9) << other;
        }
    }
    Instance host(false);
    // Here the controller is null, which has its own message, so the log tells this case from a
    // failed engine.
    host.params->Initialize(nullptr);
    ktest::LogCapture log;
    AM_AudioMan* data[1] = {nullptr};
    EXPECT_EQ(host.params->ResetFieldData(4, data, sizeof data), AAX_ERROR_INVALID_FIELD_INDEX);
    EXPECT_TRUE(log.contains("Failed acquiring AAX Controller!"));
}

// The host asks for a size, allocates the record and has it filled. The size reported includes the
// terminating zero while fSize does not: a text of 1000 characters gives fSize 1000 and a reported
// size of 1001.
TEST(AM_AAX_Parameters, TheChunkHoldsThePresetTextWithItsHeaderAndZero) {
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    AAX_CTypeID id = 0;
    std::int32_t chunks = 0;
    p.GetNumberOfChunks(&chunks);
    EXPECT_EQ(chunks, 1);
    EXPECT_EQ(p.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, AAX_FourCC("tavr"));
    for (std::int32_t bad : {-1, 1, 2})
        EXPECT_EQ(p.GetChunkIDFromIndex(bad, &id), AAX_ERROR_INVALID_CHUNK_INDEX) << bad;

    // An unknown chunk id is answered with success, but the size variable is left alone. A caller
    // therefore cannot rely on the result code to know that a size was written.
    std::uint32_t untouched = 77;
    EXPECT_EQ(p.GetChunkSize(AAX_FourCC("othr"), &untouched), AAX_SUCCESS);
    EXPECT_EQ(untouched, 77u);

    std::uint32_t size = 0;
    ASSERT_EQ(p.GetChunkSize(AM_AAX_Parameters::kChunkId, &size), AAX_SUCCESS);
    std::vector<char> record(AAX_ChunkRecordBytes(size), '\x55');
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    // Ten bytes are the nine characters and their zero. The name belongs to the host, and the
    // check below expects GetChunk to leave it in place.
    std::memcpy(chunk->fName, "host name", 10);
    ASSERT_EQ(p.GetChunk(AM_AAX_Parameters::kChunkId, chunk), AAX_SUCCESS);
    EXPECT_EQ(static_cast<std::uint32_t>(chunk->fSize) + 1, size); // the zero fits the reported size
    EXPECT_EQ(chunk->fVersion, 1);
    EXPECT_EQ(chunk->fManufacturerID, AAX_FourCC("TQfX"));
    EXPECT_EQ(chunk->fProductID, AAX_FourCC("TpQ4"));
    EXPECT_EQ(chunk->fPlugInID, AAX_FourCC("TpQ4"));
    EXPECT_EQ(chunk->fChunkID, AAX_FourCC("tavr"));
    EXPECT_STREQ(reinterpret_cast<const char*>(chunk->fName), "host name");
    // The record was filled with 0x55, so a zero at this place proves that GetChunk wrote it.
    EXPECT_EQ(chunk->fData[chunk->fSize], '\0');
    EXPECT_NE(std::string(chunk->fData).find("#AM="), std::string::npos);
}

// The clock at loading, compared with the clock at creation, decides how a chunk is treated. The
// instance is created at 5000. Loading at 5000 or 4999 counts as a project recall, and 5001 is
// already a preset load.
TEST(AM_AAX_Parameters, AChunkInTheSecondOfCreationIsAProjectRecallAndLaterAPreset) {
    ClockScope clock;
    fixedNow = 5000;
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    const std::int32_t n = findPublished(e, [](const ParameterInfo& i) {
        return i.kind() == AM_ParamKind::kFloat && i.maxValue > i.minValue &&
               !(i.flags & AM_ParamFlag::kRefreshesBrowser);
    });
    ASSERT_GE(n, 0);
    const ParameterInfo& info = *e.getParameterInfo(n, true);
    const float saved = info.minValue + 0.2f * (info.maxValue - info.minValue);
    // Sets a known value before the chunk is taken. Each round below moves away from it and must
    // get it back from the same record.
    e.setParameterValue(n, saved, true);
    std::vector<char> record = takeChunk(p);
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(record.data());

    struct Case {
        std::int64_t now;
        bool recall;
    };
    for (const Case c : {Case{5000, true}, Case{4999, true}, Case{5001, false}}) {
        // Moves the parameter from 0.2 to 0.9 of its range, so that the chunk differs from the
        // current state and the restore can be seen. Without this the later rounds would start
        // from an already restored value.
        ASSERT_EQ(p.UpdateParameterNormalizedValue(hexOf(n).c_str(), 0.9, AAX_eUpdateSource_Parameter),
                  AAX_SUCCESS);
        bool equal = true;
        p.CompareActiveChunk(chunk, &equal);
        EXPECT_FALSE(equal);
        fixedNow = c.now;
        ktest::LogCapture log;
        ASSERT_EQ(p.SetChunk(AM_AAX_Parameters::kChunkId, chunk), AAX_SUCCESS);
        EXPECT_EQ(log.contains("IN SONG!"), c.recall) << c.now;
        // A recall and a preset load restore the same value; in this test they differ only in the
        // log line.
        EXPECT_NEAR(e.getParameterValue(n, true), saved, 1e-4f * (info.maxValue - info.minValue)) << c.now;
        // The host's copy follows the restored state.
        float hostValue = 0.0f;
        p.ParameterManager().GetParameter(p.positionOfPublished(n))->GetValueAsFloat(&hostValue);
        EXPECT_NEAR(hostValue, saved, 1e-4f * (info.maxValue - info.minValue));
        p.CompareActiveChunk(chunk, &equal);
        EXPECT_TRUE(equal);
    }
    // Another chunk id leaves the answer alone.
    std::vector<char> other(record);
    // Only the id is changed, the content still matches the active state. The answer staying false
    // shows that a foreign id is not compared at all.
    reinterpret_cast<AAX_SPlugInChunk*>(other.data())->fChunkID = AAX_FourCC("othr");
    bool equal = false;
    p.CompareActiveChunk(reinterpret_cast<AAX_SPlugInChunk*>(other.data()), &equal);
    EXPECT_FALSE(equal);
}

// An editor asks for these sizes before it allocates a buffer, so each must agree with what
// GetCustomData later writes.
TEST(AM_AAX_Parameters, PropertySizesAnswerEveryBlock) {
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    const std::int32_t complex = findInternal(
        e, [](const ParameterInfo& i) { return i.kind() == AM_ParamKind::kComplex && i.maxValue > 8; });
    const std::int32_t plain =
        findInternal(e, [](const ParameterInfo& i) { return i.kind() == AM_ParamKind::kFloat; });
    ASSERT_GE(complex, 0);
    ASSERT_GE(plain, 0);
    const std::uint32_t all = static_cast<std::uint32_t>(e.getNumParameters(false));
    const std::uint32_t modules = static_cast<std::uint32_t>(e.getNumModules());
    // The lists grow with the engine: 224 bytes per internal parameter and 68 per module, so 10
    // modules make 680 bytes. A complex parameter is as large as its maxValue, which serves as a
    // byte count there, and a plain one is a four-byte float.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {1000001, 224 * all},
        {1000002, 68 * modules},
        {1000003, 40},
        {1000004, 1240},
        {1000007, 8},
        {1000008, 8},
        {static_cast<std::uint32_t>(complex),
         static_cast<std::uint32_t>(e.getParameterInfo(complex, false)->maxValue)},
        {static_cast<std::uint32_t>(plain), 4},
    };
    for (const auto& [block, size] : cases) {
        ktest::LogCapture log;
        EXPECT_EQ(propertySize(p, block), size) << block;
        EXPECT_TRUE(log.contains("k_PropertySize"));
        EXPECT_TRUE(log.contains("AM_AAX_Parameters::getPropertySize"));
    }
    ktest::LogCapture log;
    // The captures inside the loop ended with each round, so both list queries are repeated under
    // one that lasts until the checks.
    propertySize(p, 1000001);
    propertySize(p, 1000002);
    EXPECT_TRUE(log.contains("GetCustomData k_ParamInfoList numParameterInfos " + std::to_string(all)));
    EXPECT_TRUE(log.contains("GetCustomData k_ModuleList numInfos " + std::to_string(modules)));
}

// Each block is tried with a buffer one byte too small and with one that has room to spare. The
// first must be refused without a partial write, the second must be filled with exactly the
// block's size.
TEST(AM_AAX_Parameters, CustomDataIsWrittenOnlyIntoABufferThatHoldsIt) {
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    const std::int32_t complex = findInternal(
        e, [](const ParameterInfo& i) { return i.kind() == AM_ParamKind::kComplex && i.maxValue > 8; });
    ASSERT_GE(complex, 0);
    const std::uint32_t all = static_cast<std::uint32_t>(e.getNumParameters(false));
    const std::uint32_t modules = static_cast<std::uint32_t>(e.getNumModules());
    const std::uint32_t complexSize =
        static_cast<std::uint32_t>(e.getParameterInfo(complex, false)->maxValue);
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {1000001, 224 * all},
        {1000002, 68 * modules},
        {1000003, 40},
        {1000004, 1240},
        {1000007, 8},
        {1000008, 8},
        {static_cast<std::uint32_t>(complex), complexSize},
    };
    for (const auto& [block, size] : cases) {
        std::vector<unsigned char> small(size - 1, 0xAB);
        // Starts at a value no block would report, so the zero expected after a refusal must have
        // been stored by the call.
        std::uint32_t written = 99;
        ktest::LogCapture log;
        EXPECT_NE(p.GetCustomData(block, size - 1, small.data(), &written), AAX_SUCCESS) << block;
        EXPECT_EQ(written, 0u) << block;
        // Every byte must still hold the filling. Checking only the first or last one would miss a
        // write that stopped halfway.
        EXPECT_EQ(std::count(small.begin(), small.end(), 0xAB), static_cast<std::ptrdiff_t>(size - 1))
            << block;
        EXPECT_TRUE(log.contains("do not fit")) << block;
        std::vector<unsigned char> room(size + 16, 0xAB);
        EXPECT_EQ(p.GetCustomData(block, size + 16, room.data(), &written), AAX_SUCCESS) << block;
        EXPECT_EQ(written, size) << block;
        // The first byte behind the block shows that the spare room was not used.
        EXPECT_EQ(room[size], 0xAB) << block;
    }
    // An id that names no parameter writes nothing.
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint32_t written = 99;
    // Five past the parameter count lies beyond the last internal index, so no parameter can
    // answer.
    EXPECT_NE(p.GetCustomData(all + 5, sizeof bytes, bytes, &written), AAX_SUCCESS);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(bytes[0], 1);

    // What the blocks hold.
    std::vector<unsigned char> list(224 * all);
    p.GetCustomData(1000001, static_cast<std::uint32_t>(list.size()), list.data(), &written);
    ParameterInfo second;
    // The records follow the internal order, so the one at byte 224 belongs to internal index 1.
    // It is copied out because a byte buffer should not be read through a ParameterInfo pointer.
    std::memcpy(&second, list.data() + 224, sizeof second);
    EXPECT_STREQ(second.longName, e.getParameterInfo(1, false)->longName);
    std::uint64_t value = 0;
    p.GetCustomData(1000007, 8, &value, &written);
    // The cast to the base class comes before the conversion to a number, because the block holds
    // an AM_AudioMan pointer and a base class may lie at another address than the derived object.
    EXPECT_EQ(value, reinterpret_cast<std::uintptr_t>(static_cast<AM_AudioMan*>(&e)));
    p.GetCustomData(1000008, 8, &value, &written);
    // An editor can compare this number with its own process id to find out whether an engine
    // pointer would mean anything to it.
    EXPECT_EQ(value, static_cast<std::uint64_t>(getpid()));
    const std::int32_t plain =
        findInternal(e, [](const ParameterInfo& i) { return i.kind() == AM_ParamKind::kFloat; });
    float f = -1.0f;
    p.GetCustomData(static_cast<std::uint32_t>(plain), 4, &f, &written);
    EXPECT_EQ(f, e.getParameterValue(plain, false));
}

// The 40-byte block carries question and answer: the internal index in bytes 0 to 3, the value in
// bytes 4 to 7, and from byte 8 on 32 bytes for the text. The caller fills the first eight and the
// effect writes the rest.
TEST(AM_AAX_Parameters, ValueTextsAreWrittenAtByteEight) {
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    const AM_NameSlot* names = nullptr;
    // More than one name is required because the cases below read names[0] and names[1].
    const std::int32_t named = findInternalAt(e, [&](const ParameterInfo& i, std::int32_t index) {
        return i.kind() == AM_ParamKind::kInteger && e.getParameterValueNames(index, names, false) > 1;
    });
    const std::int32_t plainInt = findInternalAt(e, [&](const ParameterInfo& i, std::int32_t index) {
        return i.kind() == AM_ParamKind::kInteger && e.getParameterValueNames(index, names, false) == 0;
    });
    const std::int32_t floating =
        findInternal(e, [](const ParameterInfo& i) { return i.kind() == AM_ParamKind::kFloat; });
    ASSERT_GE(named, 0);
    ASSERT_GE(plainInt, 0);
    ASSERT_GE(floating, 0);
    // The search for plainInt passed the same variable to the engine, so the names of the first
    // parameter have to be fetched again before they are used.
    e.getParameterValueNames(named, names, false);
    const ParameterInfo& ni = *e.getParameterInfo(named, false);
    const ParameterInfo& pi = *e.getParameterInfo(plainInt, false);
    struct Case {
        std::int32_t index;
        float value;
        std::string text;
    };
    // Names are counted from the minimum: minValue + 1 picks names[1]. An integer without names is
    // written as a number, so a minimum of -12 plus 2 gives "-10". A float parameter gets no text
    // here.
    const Case cases[] = {
        {named, ni.minValue + 1.0f, names[1]},
        {named, ni.minValue, names[0]},
        {plainInt, pi.minValue + 2.0f, std::to_string(static_cast<int>(pi.minValue) + 2)},
        {floating, 0.5f, "untouched"},
        // Values far outside any range a host should send: no name, and a number that stays an int.
        {named, 6.6e35f, "untouched"},
        {named, -6.6e35f, "untouched"},
        {plainInt, 6.6e35f, std::to_string(std::numeric_limits<int>::max())},
        {plainInt, -6.6e35f, std::to_string(std::numeric_limits<int>::min())},
    };
    for (const Case& c : cases) {
        unsigned char block[40] = {};
        std::memcpy(block, &c.index, 4);
        std::memcpy(block + 4, &c.value, 4);
        // The text area starts with a known word, so a case in which nothing is written can be
        // told from one that writes an empty text.
        std::strcpy(reinterpret_cast<char*>(block + 8), "untouched");
        std::uint32_t written = 0;
        ASSERT_EQ(p.GetCustomData(1000003, 40, block, &written), AAX_SUCCESS);
        EXPECT_EQ(written, 40u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 8)), c.text) << c.index;
    }
}

// Reading the state takes two steps: the size query prepares the text and the following read hands
// it out. Writing it back loads it as a preset and then refreshes the host's values.
TEST(AM_AAX_Parameters, TheStateBlockNeedsItsSizeQueryAndLoadsAsAPreset) {
    ClockScope clock;
    fixedNow = 7000;
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    std::vector<char> buffer(1 << 20, '\x7F');
    std::uint32_t written = 5;
    {
        ktest::LogCapture log;
        // The early read reports success, yet writes nothing and returns a length of zero. The
        // caller has to look at the length and not at the result alone.
        EXPECT_EQ(
            p.GetCustomData(1000005, static_cast<std::uint32_t>(buffer.size()), buffer.data(), &written),
            AAX_SUCCESS);
        EXPECT_TRUE(log.contains("can not get k_State prior to size query"));
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(buffer[0], '\x7F');
    }
    const std::int32_t n = findPublished(e, [](const ParameterInfo& i) {
        return i.kind() == AM_ParamKind::kFloat && i.maxValue > i.minValue &&
               !(i.flags & AM_ParamFlag::kRefreshesBrowser);
    });
    const ParameterInfo& info = *e.getParameterInfo(n, true);
    const float saved = info.minValue + 0.3f * (info.maxValue - info.minValue);
    e.setParameterValue(n, saved, true);
    // The query comes after the parameter was set to 0.3 of its range, because the prepared text
    // has to contain that value.
    const std::uint32_t size = propertySize(p, 1000005);
    ASSERT_GT(size, 0u);
    // A chunk call between the query and the read does not disturb what the query prepared.
    takeChunk(p);
    ASSERT_EQ(p.GetCustomData(1000005, static_cast<std::uint32_t>(buffer.size()), buffer.data(), &written),
              AAX_SUCCESS);
    // The buffer is far larger than the state, so the length must come from the prepared text and
    // not from the room offered.
    EXPECT_EQ(written, size);
    EXPECT_NE(std::string(buffer.data(), written).find("#AM="), std::string::npos);

    // Moves the value away from the saved one, otherwise the load below could do nothing and still
    // pass.
    e.setParameterValue(n, info.maxValue, true);
    ktest::LogCapture log;
    // The clock still stands at 7000, the second of creation, in which SetChunk would treat the
    // data as a project recall. The state block must not follow that rule.
    ASSERT_EQ(p.SetCustomData(1000005, written, buffer.data()), AAX_SUCCESS);
    EXPECT_FALSE(log.contains("IN SONG!")); // always a preset load
    EXPECT_TRUE(log.contains("AM_AAX_Parameters::UpdateParametersInHost()"));
    EXPECT_NEAR(e.getParameterValue(n, true), saved, 1e-4f * (info.maxValue - info.minValue));
}

// Covers the write side for the three kinds of parameter: text, binary data and a plain float.
// Empty input leaves a value alone, binary data that is too long is shortened, and a float with
// too few bytes is ignored.
TEST(AM_AAX_Parameters, SetCustomDataSetsParametersAndCutsDataToTheirSize) {
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    // A text that fits is stored with its zero.
    const std::int32_t text = findInternal(
        e, [](const ParameterInfo& i) { return i.type == AM_ParamKind::kComplexText && i.maxValue >= 8; });
    ASSERT_GE(text, 0);
    const std::uint32_t textSize = static_cast<std::uint32_t>(e.getParameterInfo(text, false)->maxValue);
    // Five bytes are the four letters and the terminating zero.
    ASSERT_EQ(p.SetCustomData(static_cast<std::uint32_t>(text), 5, "abcd"), AAX_SUCCESS);
    std::vector<char> back(textSize);
    std::uint32_t written = 0;
    ASSERT_EQ(p.GetCustomData(static_cast<std::uint32_t>(text), textSize, back.data(), &written),
              AAX_SUCCESS);
    EXPECT_STREQ(back.data(), "abcd");
    // No bytes change nothing (the 4-byte input "21 00 00 00" of a host or editor).
    ASSERT_EQ(p.SetCustomData(static_cast<std::uint32_t>(text), 0, "x"), AAX_SUCCESS);
    ASSERT_EQ(p.GetCustomData(static_cast<std::uint32_t>(text), textSize, back.data(), &written),
              AAX_SUCCESS);
    EXPECT_STREQ(back.data(), "abcd");

    // Binary data longer than the parameter is cut to its size, not refused.
    const std::int32_t binary = findInternal(e, [](const ParameterInfo& i) {
        return i.kind() == AM_ParamKind::kComplex && i.type != AM_ParamKind::kComplexText && i.maxValue >= 8;
    });
    ASSERT_GE(binary, 0);
    const std::uint32_t maximum = static_cast<std::uint32_t>(e.getParameterInfo(binary, false)->maxValue);
    std::vector<unsigned char> current(maximum);
    ASSERT_EQ(p.GetCustomData(static_cast<std::uint32_t>(binary), maximum, current.data(), &written),
              AAX_SUCCESS);
    // Begins with the current content and adds 100 bytes of 0xEE. Cut to the parameter's size it
    // equals the old value, so any difference afterwards would mean that the wrong part was kept.
    std::vector<unsigned char> longer(current);
    longer.resize(maximum + 100, 0xEE);
    ktest::LogCapture log;
    ASSERT_EQ(p.SetCustomData(static_cast<std::uint32_t>(binary), static_cast<std::uint32_t>(longer.size()),
                              longer.data()),
              AAX_SUCCESS);
    EXPECT_FALSE(log.contains("TOO BIG"));
    std::vector<unsigned char> after(maximum);
    ASSERT_EQ(p.GetCustomData(static_cast<std::uint32_t>(binary), maximum, after.data(), &written),
              AAX_SUCCESS);
    EXPECT_EQ(after, current);
    // A length of zero is tried with a valid pointer and with the data pointer of an empty vector,
    // which may be null. Neither may change the stored bytes.
    const std::vector<unsigned char> empty;
    const unsigned char one = 0xEE;
    ASSERT_EQ(p.SetCustomData(static_cast<std::uint32_t>(binary), 0, &one), AAX_SUCCESS);
    ASSERT_EQ(p.SetCustomData(static_cast<std::uint32_t>(binary), 0, empty.data()), AAX_SUCCESS);
    ASSERT_EQ(p.GetCustomData(static_cast<std::uint32_t>(binary), maximum, after.data(), &written),
              AAX_SUCCESS);
    EXPECT_EQ(after, current);

    const std::int32_t plain = findInternal(e, [](const ParameterInfo& i) {
        return i.kind() == AM_ParamKind::kFloat && i.maxValue > i.minValue &&
               !(i.flags & AM_ParamFlag::kRefreshesBrowser);
    });
    const ParameterInfo& info = *e.getParameterInfo(plain, false);
    const float v = info.minValue + 0.4f * (info.maxValue - info.minValue);
    ASSERT_EQ(p.SetCustomData(static_cast<std::uint32_t>(plain), 4, &v), AAX_SUCCESS);
    EXPECT_NEAR(e.getParameterValue(plain, false), v, 1e-5f * (info.maxValue - info.minValue));
    // Two bytes cannot hold a float. The call still reports success, and the value set before must
    // stay, not a mixture of old and new bytes.
    const float tooShort = info.maxValue;
    ASSERT_EQ(p.SetCustomData(static_cast<std::uint32_t>(plain), 2, &tooShort), AAX_SUCCESS);
    EXPECT_NEAR(e.getParameterValue(plain, false), v, 1e-5f * (info.maxValue - info.minValue));
}

// One notification switches the engine to render mode 1 and the other back to 0. A repeated one
// must not announce the change again.
TEST(AM_AAX_Parameters, OfflineNotificationsSwitchTheRenderModeOnce) {
    Instance host;
    AM_AAX_Parameters& p = *host.params;
    Korvane_AudioMan& e = *p.getEngine();
    ktest::LogCapture log;
    struct Step {
        const char* type;
        std::int32_t mode;
        int switches;
    };
    // The last number is the total logged since the start, not the count for that step: it stays
    // at 1 for the repeated "AXof", becomes 2 with the first "AXox" and 3 when "AXof" comes back.
    const Step steps[] = {{"AXof", 1, 1}, {"AXof", 1, 1}, {"AXox", 0, 2}, {"AXox", 0, 2}, {"AXof", 1, 3}};
    for (const Step& s : steps) {
        // Packs the four characters with the first in the highest byte, so "AXof" becomes
        // 0x41586F66.
        const AAX_CTypeID type =
            static_cast<AAX_CTypeID>(s.type[0]) << 24 | static_cast<AAX_CTypeID>(s.type[1]) << 16 |
            static_cast<AAX_CTypeID>(s.type[2]) << 8 | static_cast<AAX_CTypeID>(s.type[3]);
        EXPECT_EQ(p.NotificationReceived(type, nullptr, 0), AAX_SUCCESS);
        EXPECT_EQ(e.getRenderMode(), s.mode) << s.type;
        EXPECT_EQ(log.count("AM_Message_RenderModeChanged!"), s.switches) << s.type;
    }
    // An unknown type is answered with success and must leave the total at 3.
    EXPECT_EQ(p.NotificationReceived(AAX_FourCC("xxxx"), nullptr, 0), AAX_SUCCESS);
    EXPECT_EQ(log.count("AM_Message_RenderModeChanged!"), 3);
}

// The host is told twice: once during initialisation and once after callback kind 3, which reports
// a latency change in the engine.
TEST(AM_AAX_Parameters, TheLatencyIsToldToTheHostAtInitAndWhenTheEngineChangesIt) {
    // Initialisation is left to the test, so that the log capture is already running when the
    // first latency is reported.
    Instance host(false);
    ktest::LogCapture log;
    ASSERT_EQ(host.init(), AAX_SUCCESS);
    ASSERT_EQ(host.controller.latencies.size(), 1u);
    Korvane_AudioMan& e = *host.params->getEngine();
    EXPECT_EQ(host.controller.latencies[0], e.getPluginInfo().latency);
    EXPECT_TRUE(log.contains(std::string(e.getPluginInfo().pluginName) + " AAX telling Pro Tools about " +
                             std::to_string(e.getPluginInfo().latency) + " samples latency"));
    EXPECT_STREQ(e.getPluginApi(), "AAX");
    EXPECT_STREQ(e.getHostName(), "Pro Tools");
    // Each delay ring must exist once init has returned.
    for (int ring = 0; ring < AM_AudioMan::kSampleDelays; ++ring)
        ASSERT_NE(e.getSampleDelay(ring), nullptr) << ring;
    // getPluginInfo gives access to the engine's own record, so this changes what the callback
    // will read. The callback itself carries no latency value.
    e.getPluginInfo().latency = 80;
    AM_AAX_Parameters::handleEngineCallback(3, 0, host.params.get(), 0);
    ASSERT_EQ(host.controller.latencies.size(), 2u);
    EXPECT_EQ(host.controller.latencies[1], 80);
}

// Goes through the life cycle in order: calls before the engine exists, a call from another thread
// while it does, and calls after Uninitialize. Each must return an error and leave a log line with
// its name or reason.
TEST(AM_AAX_Parameters, CallsOutsideTheLifeCycleOrOffTheMainThreadAreRefusedAndLogged) {
    Instance host(false);
    AM_AAX_Parameters& p = *host.params;
    {
        ktest::LogCapture log;
        EXPECT_NE(p.UpdateParameterNormalizedValue("0", 0.5, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
        std::uint32_t size = 0;
        EXPECT_NE(p.GetChunkSize(AM_AAX_Parameters::kChunkId, &size), AAX_SUCCESS);
        EXPECT_TRUE(log.contains("AAX UpdateParameterNormalizedValue"));
        EXPECT_TRUE(log.contains("AAX GetChunkSize"));
        // One line for each of the two refused calls.
        EXPECT_EQ(log.count("called without an engine"), 2);
    }
    ASSERT_EQ(host.init(), AAX_SUCCESS);
    {
        ktest::LogCapture log;
        std::uint32_t size = 0;
        // The instance was set up on the test's thread, so the new one counts as off the main
        // thread. The join has to come before the size and the log are read, since both are
        // touched by that thread.
        std::thread other(
            [&] { EXPECT_NE(p.GetChunkSize(AM_AAX_Parameters::kChunkId, &size), AAX_SUCCESS); });
        other.join();
        EXPECT_TRUE(log.contains("called off the main thread"));
        EXPECT_EQ(size, 0u);
    }
    ktest::LogCapture log;
    EXPECT_EQ(p.Uninitialize(), AAX_SUCCESS);
    // Uninitialize drops the engine while the data model itself lives on, so later host calls must
    // be refused as they were before init.
    EXPECT_EQ(p.getEngine(), nullptr);
    EXPECT_TRUE(log.contains("AM_AAX_Parameters::Uninitialize  3 "));
    std::uint32_t block = 1000004, written = 0;
    EXPECT_NE(p.GetCustomData(AM_AAX_Parameters::kPropertySize, 4, &block, &written), AAX_SUCCESS);
    EXPECT_TRUE(log.contains("AAX GetCustomData"));
    // Destroys the data model while the host's controller still exists, and after its engine is
    // already gone, so the destructor has to cope with having none.
    host.params.reset();
}
