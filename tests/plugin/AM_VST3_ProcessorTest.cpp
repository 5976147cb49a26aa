// The VST3 module through its interfaces: the factory, the life cycle and its checks, buses, the
// process call with parameter changes and notes, the MIDI mapping, restart flags, and the state.
#include "Vst3TestHost.h"
#include "engine/AM_CircuitContext.h"
#include "engine/KorvaneRig.h"
#include "engineroot/Korvane_AudioMan.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_HostStateCheck.h"
#include "sdk/vst3/vst3_gui.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

using namespace vtest;

namespace {

// Gives the root mean square of the samples in decibels, where a constant 1.0 is 0 dB and a
// constant 0.1 is -20 dB. An empty vector divides by 1 instead of 0, and the added 1e-12 keeps the
// logarithm finite, so empty or silent input reads as -240 dB.
double rmsDbOf(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    const double rms = std::sqrt(sum / static_cast<double>(samples.empty() ? 1 : samples.size()));
    return 20.0 * std::log10(rms + 1e-12);
}

// Renders blocks while collecting the left channel.
std::vector<float> renderVst3(Instance& p, int blocks, int frames) {
    std::vector<float> all;
    for (int b = 0; b < blocks; ++b) {
        // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and so
        // cannot stand in a function that returns a vector. A refused block is reported and the
        // rendering goes on.
        EXPECT_EQ(p.run(frames), kResultOk);
        all.insert(all.end(), p.left.begin(), p.left.begin() + frames);
    }
    return all;
}

} // namespace

TEST(AM_VST3_Factory, DescribesTheOneInstrumentClass) {
    IPluginFactory* factory = GetPluginFactory();
    IPluginFactory* again = GetPluginFactory();
    EXPECT_EQ(factory, again); // one factory, a reference per call
    // Each of the three pointers holds a reference of its own to the same factory, hence the three
    // releases at the end.
    IPluginFactory3* f3 = nullptr;
    ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid.bytes, reinterpret_cast<void**>(&f3)), kResultOk);
    PFactoryInfo info{};
    ASSERT_EQ(f3->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "tavr");
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(std::string(info.email).rfind("mailto:", 0), 0u);
    EXPECT_EQ(f3->countClasses(), 1);
    PClassInfo2 c2{};
    ASSERT_EQ(f3->getClassInfo2(0, &c2), kResultOk);
    // The class id is sixteen raw bytes, not a terminated string, so it is compared with memcmp
    // over its full length.
    const unsigned char cid[16] = {0x69, 0x5B, 0x9D, 0xD3, 0xAF, 0xD6, 0xFA, 0x42,
                                   0x12, 0x34, 0x56, 0x78, 'T',  'p',  'Q',  '4'};
    EXPECT_EQ(std::memcmp(c2.cid, cid, 16), 0);
    EXPECT_EQ(c2.cardinality, 2147483647);
    EXPECT_STREQ(c2.category, "Audio Module Class");
    EXPECT_STREQ(c2.name, "Korvane");
    EXPECT_EQ(c2.classFlags, 2u);
    EXPECT_STREQ(c2.subCategories, "Instrument|tavr");
    EXPECT_STREQ(c2.vendor, "tavr"); // hosts that list classes show the class's own
    EXPECT_STREQ(c2.version, "1.1.2");
    EXPECT_STREQ(c2.sdkVersion, "VST 3.7.0");
    PClassInfoW w{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &w), kResultOk);
    EXPECT_EQ(utf8Of(w.name), "Korvane");
    EXPECT_EQ(utf8Of(w.sdkVersion), "VST 3.7.0");
    // With one class, index 1 is the first one out of range.
    EXPECT_EQ(f3->getClassInfo2(1, &c2), kInvalidArgument);

    char otherClass[16] = {};
    // The out pointer starts as a non-null dummy, so the check below shows that a failed
    // createInstance clears it and leaves the caller no stale pointer to use.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(f3->createInstance(otherClass, IComponent::iid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    f3->release();
    again->release();
    factory->release();
}

TEST(AM_VST3_Processor, InterfacesAreSubObjectsOfOneCountedObject) {
    Instance p;
    EXPECT_EQ(p.initResult, kResultOk);
    // The controller's initialize reaches the same object: refused, one engine.
    Korvane_AudioMan* engine = p.object().getEngine();
    EXPECT_EQ(p.controller->initialize(&p.app), kResultFalse);
    EXPECT_EQ(p.object().getEngine(), engine);
    IUnitInfo* units = nullptr;
    IMidiMapping* mapping = nullptr;
    ASSERT_EQ(p.controller->queryInterface(IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units)),
              kResultOk);
    ASSERT_EQ(p.processor->queryInterface(IMidiMapping::iid.bytes, reinterpret_cast<void**>(&mapping)),
              kResultOk);
    // Both interfaces are base sub-objects at different places in one object. The casts to void
    // pointers compare the raw addresses, without the adjustment that a typed comparison would
    // bring.
    EXPECT_NE(static_cast<void*>(units), static_cast<void*>(mapping));
    // Casting from the base to the derived class moves the pointer back to the start of the whole
    // object, so it must equal the object that the test host holds.
    EXPECT_EQ(static_cast<AM_VST3_Processor*>(units), &p.object());
    // Every part adds to the one count.
    const uint32 before = p.component->addRef();
    EXPECT_EQ(units->addRef(), before + 1);
    // Two releases on units, one for its queryInterface and one for the addRef above. With those
    // of mapping and component, the count is back where the Instance expects it when it cleans up.
    units->release();
    units->release();
    mapping->release();
    p.component->release();
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(p.component->queryInterface(IHostApplication::iid.bytes, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
}

// The host's name decides whether programs are offered. The rows show that case does not matter
// and that the shorter "cuba" counts, while "Cubase Pro" does not, so a test for names that merely
// begin with Cubase would be wrong.
TEST(AM_VST3_Processor, CubaseNamesSwitchProgramsOff) {
    const struct {
        const char16_t* name;
        bool off;
    } rows[] = {
        {u"Cubase", true}, {u"CUBASE", true}, {u"cuba", true}, {u"Cubase Pro", false}, {u"Reaper", false}};
    for (const auto& row : rows) {
        // The name is given when the Instance is built, so each row needs a new one.
        Instance p(row.name);
        EXPECT_EQ(p.object().areProgramsOff(), row.off) << utf8Of(reinterpret_cast<const TChar*>(row.name));
        IUnitInfo* units = nullptr;
        p.component->queryInterface(IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units));
        EXPECT_EQ(units->getProgramListCount(), row.off ? 0 : 1);
        ProgramListInfo list{};
        // With programs off, even list 0 does not exist, and the answer is kNotImplemented, in
        // step with the count of 0 above.
        EXPECT_EQ(units->getProgramListInfo(0, list), row.off ? kNotImplemented : kResultOk);
        units->release();
    }
}

TEST(AM_VST3_Processor, OffersStereoAudioBusesAndSixteenMidiChannels) {
    Instance p;
    // The instrument has no audio input: a host sees none (and sets no arrangement for one).
    ASSERT_EQ(p.component->getBusCount(kAudio, kInput), 0);
    ASSERT_EQ(p.component->getBusCount(kAudio, kOutput), 1);
    ASSERT_EQ(p.component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(p.component->getBusCount(kEvent, kOutput), 0);
    const struct {
        MediaType type;
        BusDirection dir;
        const char* name;
        int32 channels;
    } rows[] = {{kAudio, kOutput, "Audio Output", 2}, {kEvent, kInput, "Midi In", 16}};
    for (const auto& row : rows) {
        BusInfo bus{};
        ASSERT_EQ(p.component->getBusInfo(row.type, row.dir, 0, bus), kResultOk);
        EXPECT_EQ(utf8Of(bus.name), row.name);
        EXPECT_EQ(bus.channelCount, row.channels) << row.name;
        EXPECT_EQ(bus.busType, kMain);
    }
    BusInfo none{};
    // Index 1 is just past the single output bus, and the next line asks for index 0 where there
    // is no bus at all. Both get the same answer.
    EXPECT_EQ(p.component->getBusInfo(kAudio, kOutput, 1, none), kInvalidArgument);
    EXPECT_EQ(p.component->getBusInfo(kAudio, kInput, 0, none), kInvalidArgument);
    SpeakerArrangement inputArrangement = 0;
    EXPECT_EQ(p.processor->getBusArrangement(kInput, 0, inputArrangement), kInvalidArgument);
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    // With a count of 0 inputs the input pointer is not needed, so null is accepted here.
    EXPECT_EQ(p.processor->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
    EXPECT_EQ(p.processor->canProcessSampleSize(kSample64), kResultFalse);
    TUID controllerClass;
    p.component->getControllerClassId(controllerClass);
    IPlugView* view = p.controller->createView("editor");
    EXPECT_NE(view, nullptr);
    // createView hands the caller a reference, which has to be given back. The check keeps a
    // failed creation from turning into a null dereference after the EXPECT has reported it.
    if (view != nullptr) view->release();
    EXPECT_EQ(p.controller->createView("other"), nullptr);
}

// The object comes straight from the factory because an Instance would already have initialized
// it. The engine exists only between initialize and terminate, and every call checked here must
// notice that it is absent instead of using it.
TEST(AM_VST3_Processor, CallsBeforeInitializeOrAfterTerminateAreRefusedNotFatal) {
    IPluginFactory* factory = GetPluginFactory();
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(AM_VST3_Factory::kClassId, IEditController::iid.bytes, &obj),
              kResultOk);
    factory->release();
    auto* controller = static_cast<IEditController*>(obj);
    IAudioProcessor* processor = nullptr;
    controller->queryInterface(IAudioProcessor::iid.bytes, reinterpret_cast<void**>(&processor));
    ktest::LogCapture log;
    // This call returns a plain count and has no result code to refuse with, so 0 is its answer
    // for "no engine".
    EXPECT_EQ(controller->getParameterCount(), 0);
    Vst::ParameterInfo info{};
    EXPECT_EQ(controller->getParameterInfo(0, info), kNotInitialized);
    EXPECT_EQ(controller->setParamNormalized(0, 0.5), kNotInitialized);
    MemoryStream stream;
    EXPECT_EQ(controller->getState(&stream), kNotInitialized);
    ProcessSetup setup{kRealtime, kSample32, 256, 44100.0};
    EXPECT_EQ(processor->setupProcessing(setup), kNotInitialized);
    // The zeroed data has no buffers, so process must refuse before it looks at them.
    ProcessData data{};
    EXPECT_EQ(processor->process(data), kNotInitialized);
    EXPECT_NE(log.joined().find("getParameterInfo called without an engine"), std::string::npos);
    EXPECT_NE(log.joined().find("VST3 process refused"), std::string::npos);
    // After terminate the same answers.
    HostApp app(u"Test");
    ASSERT_EQ(controller->initialize(&app), kResultOk);
    // The MIDI mapping ids alone span 130 controllers times 16 channels, which is 2080. A larger
    // count means that other parameters are listed beside them.
    EXPECT_GT(controller->getParameterCount(), 2080);
    controller->terminate();
    EXPECT_EQ(controller->getParameterInfo(0, info), kNotInitialized);
    processor->release();
    controller->release();
}

// Processing needs two steps in order after initialize: setupProcessing, then activation. The same
// empty data is refused first for lack of a setup and then, once the setup is accepted, because
// the component was never made active.
TEST(AM_VST3_Processor, ProcessBeforeSetupAndActivationIsRefused) {
    IPluginFactory* factory = GetPluginFactory();
    void* obj = nullptr;
    factory->createInstance(AM_VST3_Factory::kClassId, IAudioProcessor::iid.bytes, &obj);
    factory->release();
    auto* processor = static_cast<IAudioProcessor*>(obj);
    IComponent* component = nullptr;
    processor->queryInterface(IComponent::iid.bytes, reinterpret_cast<void**>(&component));
    HostApp app(u"Test");
    component->initialize(&app);
    ProcessData data{};
    EXPECT_EQ(processor->process(data), kNotInitialized); // no setup
    ProcessSetup setup{kRealtime, kSample32, 256, 44100.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(processor->process(data), kNotInitialized); // not active
    ProcessSetup wide{kRealtime, kSample64, 256, 44100.0};
    EXPECT_EQ(processor->setupProcessing(wide), kResultFalse);
    // terminate comes while both interface pointers still hold references, and only then are those
    // released.
    component->terminate();
    component->release();
    processor->release();
}

TEST(AM_VST3_Processor, SetupProcessingRefusesRatesTheEngineCannotRun) {
    Instance p;
    // A reference to the engine's live context, not a copy, so it shows the rate actually in force
    // after each call.
    const AM_CircuitContext& context = *p.object().getEngine()->getCircuitContext();
    ktest::LogCapture log;
    // The accepted range starts somewhere above 100 and at or below 8000, and ends below 1e6. NaN
    // has its own row because every ordered comparison with it is false: a check written as "too
    // low or too high" would let it through.
    for (const double rate : {0.0, 1.0, 100.0, 1e6, std::nan("")}) {
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        EXPECT_EQ(p.processor->setupProcessing(setup), kInvalidArgument) << rate;
        // A refused setup must leave the earlier rate of 48000 in force and not a half-applied new
        // one.
        EXPECT_EQ(context.sampleRateDouble, 48000.0) << rate;
    }
    EXPECT_TRUE(log.contains("VST3 setupProcessing refused rate 100.0"));
    ProcessSetup low{kRealtime, kSample32, 512, 8000.0};
    EXPECT_EQ(p.processor->setupProcessing(low), kResultOk);
    EXPECT_EQ(context.sampleRateDouble, 8000.0);
}

TEST(AM_VST3_Processor, ANoteSoundsAndStopsAndEmptyBlocksStillRun) {
    Instance p(u"Test", 48000.0, 256);
    const std::vector<float> silence = renderVst3(p, 4, 256);
    // -90 dB is an effective level of about 0.00003, so the idle engine may leave a trace of noise
    // but nothing audible.
    EXPECT_LT(rmsDbOf(silence), -90.0);
    p.events.noteOn(0, 60, 0.9f);
    EXPECT_EQ(p.run(0), kResultOk); // a 0-sample block: events taken, engine still runs
    // 40 blocks of 256 samples are 10240 samples, about 0.21 seconds at 48000 Hz, which leaves the
    // attack time to rise above the threshold.
    const std::vector<float> note = renderVst3(p, 40, 256);
    EXPECT_GT(rmsDbOf(note), -50.0);
    // An infinite sample would pass the level check above, since an infinite level is greater than
    // -50, so each sample is checked by itself.
    for (float s : note)
        ASSERT_TRUE(std::isfinite(s));
    p.events.noteOff(0, 60);
    // 400 blocks are about 2.1 seconds. They are rendered and thrown away to let the release fade
    // before the level is measured.
    renderVst3(p, 400, 256);
    EXPECT_LT(rmsDbOf(renderVst3(p, 4, 256)), -80.0);
}

TEST(AM_VST3_Processor, NotesOnBadChannelsAndNanTuningStillPlay) {
    Instance p(u"Test", 44100.0, 256);
    p.events.noteOn(40, 200, 1.0f, 0, std::nanf("")); // channel as 0, pitch clamped, tuning as 0
    const std::vector<float> note = renderVst3(p, 20, 256);
    EXPECT_GT(rmsDbOf(note), -60.0);
    for (float s : note)
        ASSERT_TRUE(std::isfinite(s));
}

TEST(AM_VST3_Processor, ProcessAllocatesNothing) {
    Instance p(u"Test", 48000.0, 256);
    // Some blocks run before counting starts, so that work done once at the beginning is not taken
    // for an allocation of the steady state.
    renderVst3(p, 4, 256);
    // Room for the notes is made in advance: a list that grew while the counter runs would show up
    // as an allocation of the test itself.
    p.events.events.reserve(16);
    ProcessContext context{};
    context.tempo = 0.0; // counts as 120
    context.timeSigNumerator = 3;
    context.timeSigDenominator = 4;
    context.state = ProcessContext::kPlaying;
    ktest::AllocationCounter counter;
    for (int b = 0; b < 50; ++b) {
        // Note, controller, pitch bend and release come in different blocks, so that each of these
        // paths runs inside the counted stretch. The blocks between them cover plain rendering
        // with a playing transport.
        if (b == 1) p.events.noteOn(0, 64, 0.8f, 17);
        // A mapping id is the base plus controller times 16 plus channel. Controller 1 on channel
        // 0 is offset 16, and pitch bend, number 129, is offset 2064.
        if (b == 2) p.in.add(AM_VST3_Processor::kMidiMapBase + 1 * 16 + 0, 0.5);    // mod wheel
        if (b == 3) p.in.add(AM_VST3_Processor::kMidiMapBase + 129 * 16 + 0, 0.75); // pitch bend
        if (b == 30) p.events.noteOff(0, 64, 3);
        ASSERT_EQ(p.run(256, &context), kResultOk);
    }
    EXPECT_EQ(counter.count(), 0);
}

TEST(AM_VST3_Processor, TransportDefaultsAndTheResetWhenPlaybackStarts) {
    Instance p(u"Test", 48000.0, 128);
    AM_CircuitContext* c = p.object().getEngine()->getCircuitContext();
    // The first block carries no context at all, which gives the defaults of tempo 120 and four
    // quarters per bar.
    ASSERT_EQ(p.run(128), kResultOk);
    EXPECT_DOUBLE_EQ(c->tempo, 120.0);
    EXPECT_FLOAT_EQ(c->quartersPerBar, 4.0f);
    ProcessContext context{};
    context.tempo = 0.0;
    // The bar length is counted in quarter notes, numerator times 4 divided by denominator: 6 * 4
    // / 8 = 3. The tempo of 0 is replaced by 120 while the time signature is still used.
    context.timeSigNumerator = 6;
    context.timeSigDenominator = 8;
    ASSERT_EQ(p.run(128, &context), kResultOk);
    EXPECT_DOUBLE_EQ(c->tempo, 120.0);
    EXPECT_FLOAT_EQ(c->quartersPerBar, 3.0f);
    context.tempo = 90.0;
    context.state = ProcessContext::kPlaying;
    // The flag is cleared by hand, so that finding it set after the block can only come from that
    // block, in which the state changes from stopped to playing.
    p.object().getEngine()->resetPending.store(false);
    ASSERT_EQ(p.run(128, &context), kResultOk);
    EXPECT_DOUBLE_EQ(c->tempo, 90.0);
    EXPECT_TRUE(p.object().getEngine()->resetPending.load()); // playback started: one reset
    p.object().getEngine()->resetPending.store(false);
    // Two more blocks without a start: this one goes on playing, the next one stops. Only the
    // change from stopped to playing may ask for a reset.
    ASSERT_EQ(p.run(128, &context), kResultOk);
    context.state = 0;
    ASSERT_EQ(p.run(128, &context), kResultOk);
    EXPECT_FALSE(p.object().getEngine()->resetPending.load()); // going on or stopping: none
}

TEST(AM_VST3_Processor, MappingIdsBecomeMidiAndBadIdsAreLogged) {
    Instance p;
    ktest::LogCapture log;
    p.in.add(AM_VST3_Processor::kMidiMapBase + 7 * 16 + 2, 100.0 / 127.0);
    p.in.add(AM_VST3_Processor::kMidiMapBase + 128 * 16 + 5, 0.5);
    // Valid offsets run from 0 to 2079, so 2080 is the first bad one. The block still succeeds and
    // the other two changes still take effect.
    p.in.add(AM_VST3_Processor::kMidiMapBase + 2080, 0.5);
    ASSERT_EQ(p.run(64), kResultOk);
    EXPECT_EQ(p.object().getMidiMapValue(7 * 16 + 2), 100);
    EXPECT_EQ(p.object().getMidiMapValue(128 * 16 + 5), 64);
    EXPECT_NE(log.joined().find("VST3 got bad parameter 202080"), std::string::npos);
    EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(AM_VST3_Processor::kMidiMapBase + 7 * 16 + 2),
                     100.0 / 127.0);
}

TEST(AM_VST3_Processor, OnlyTheLastPointOfAQueueCounts) {
    Instance p;
    int32 index = 0, point = 0;
    // Offset 3 is controller 0 on channel 3. The queue goes to 1.0 at sample 0 and to 0.0 at
    // sample 10; if the first point counted, the stored value would be 127 and not 0.
    IParamValueQueue* q = p.in.addParameterData(AM_VST3_Processor::kMidiMapBase + 3, index);
    q->addPoint(0, 1.0, point);
    q->addPoint(10, 0.0, point);
    ASSERT_EQ(p.run(64), kResultOk);
    EXPECT_EQ(p.object().getMidiMapValue(3), 0);
}

TEST(AM_VST3_Processor, ProgramChangesWaitForTheMainThreadToRestartTheHost) {
    // Eight installed presets: the program parameter has a step for each, and one for no program.
    ktest::KorvaneDataFolder folder;
    {
        // This instance only supplies a valid state text for the preset files. It is gone before
        // the tested one is built, and the files must exist by then for its program list to have
        // eight entries.
        Instance maker;
        std::int32_t length = 0;
        const char* text = maker.object().getEngine()->getStateInfo(&length, 0, nullptr);
        for (int i = 0; i < 8; ++i)
            ktest::writeFile(folder.presets() / ("P" + std::to_string(i) + ".vkp"),
                             std::string(text, static_cast<std::size_t>(length)));
    }
    Instance p;
    Handler handler;
    ASSERT_EQ(p.controller->setComponentHandler(&handler), kResultOk);
    ktest::LogCapture log;
    // A second thread plays the audio thread, because where a call comes from decides whether the
    // host may be told at once.
    std::thread audio([&] {
        // Eight presets and the step for no program make nine values, 0 to 8, so program 5 is 5/8
        // in normalized form.
        p.in.add(AM_VST3_Processor::kProgramId, 5.0 / 8.0);
        EXPECT_EQ(p.run(64), kResultOk);
    });
    // Joining first means that the block has ended before its results are read, so the empty
    // restart list below is not just a matter of timing.
    audio.join();
    EXPECT_NE(log.joined().find("Program 0 -> 5"), std::string::npos);
    EXPECT_EQ(p.object().getCurrentProgram(), 5);
    EXPECT_TRUE(handler.restartsNow().empty()); // not from the audio thread
    p.controller->getParameterCount();          // once a main-thread call has ended, they go
    ASSERT_TRUE(handler.waitForRestarts(1));
    // Both flags arrive in one restart call, not in two.
    EXPECT_EQ(handler.restartsNow(), std::vector<int32>{kParamValuesChanged | kParamTitlesChanged});
    // The handler is declared after the instance and so is destroyed before it. It has to be
    // detached here, or the instance would be left with a pointer to a dead object. The next test
    // does the same.
    p.controller->setComponentHandler(nullptr);
}

TEST(AM_VST3_Processor, EngineNotificationsBecomeRestartFlags) {
    Instance p;
    Handler handler;
    p.controller->setComponentHandler(&handler);
    const struct {
        int32 kind, flags;
    } rows[] = {{2, kParamValuesChanged}, {3, kLatencyChanged}, {8, kMidiCCAssignmentChanged}};
    for (const auto& row : rows) {
        // Cleared for each row, so that the wait below cannot be satisfied by the restart of the
        // row before.
        handler.clearRestarts();
        // The callback is a static function, so the object it acts on travels as an argument. The
        // restart may come later than this call returns, hence the wait.
        AM_VST3_Processor::handleAudioManCallback(row.kind, 0, &p.object(), 0);
        ASSERT_TRUE(handler.waitForRestarts(1)) << row.kind;
        EXPECT_EQ(handler.restartsNow(), std::vector<int32>{row.flags});
    }
    ktest::LogCapture log;
    p.processor->getLatencySamples();
    p.processor->getLatencySamples();
    const std::string text = log.joined();
    const std::size_t first = text.find("AM_VST3_Processor::getLatencySamples (");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("AM_VST3_Processor::getLatencySamples (", first + 1), std::string::npos); // once
    p.controller->setComponentHandler(nullptr);
}

TEST(AM_VST3_Processor, AnOutputBusWithoutChannelsSkipsTheEngine) {
    Instance p;
    p.events.noteOn(0, 60, 1.0f);
    // The buffer is filled with a value that rendering would overwrite, and a note is pending, so
    // an unchanged sample shows that the engine wrote nothing.
    std::fill(p.left.begin(), p.left.end(), 0.25f);
    ASSERT_EQ(p.run(256, nullptr, 0), kResultOk);
    EXPECT_FLOAT_EQ(p.left[0], 0.25f); // nothing rendered into it
}

// ---------------------------------------------------------------- state

TEST(AM_VST3_State, RoundTripsWithALittleEndianLengthAndTheProgramLine) {
    std::string saved;
    {
        Instance p;
        MemoryStream out;
        ASSERT_EQ(p.component->getState(&out), kResultOk);
        // At least the 4 length bytes and the 5 characters of "#pgm=" are read below, so a shorter
        // stream has to end the test here.
        ASSERT_GT(out.bytes.size(), 9u);
        const auto* b = reinterpret_cast<const unsigned char*>(out.bytes.data());
        // Put together byte by byte, lowest first, so that the check does not depend on the byte
        // order of the machine: 2C 01 00 00 gives 300. The top byte is made unsigned before the
        // shift, since a value of 128 or more would not fit a signed int.
        const std::uint32_t length = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        // The stored length counts the text alone and not its own 4 bytes.
        EXPECT_EQ(length, out.bytes.size() - 4);
        EXPECT_EQ(out.bytes.compare(4, 5, "#pgm="), 0);
        saved = out.bytes;
    }
    Instance q;
    MemoryStream in;
    in.bytes = saved;
    // Saved through the component and loaded through the controller: both interfaces belong to one
    // object and take the same format.
    ASSERT_EQ(q.controller->setState(&in), kResultOk);
    MemoryStream again;
    ASSERT_EQ(q.component->getState(&again), kResultOk);
    EXPECT_EQ(again.bytes.substr(4, 5), "#pgm=");
}

TEST(AM_VST3_State, BadStatesAreRefusedAndTheSoundKept) {
    Instance p;
    MemoryStream good;
    ASSERT_EQ(p.component->getState(&good), kResultOk);
    // Writes a length in the order the state uses, lowest byte first: 5000 is 0x1388 and becomes
    // 88 13 00 00.
    const auto lengthBytes = [](std::uint32_t n) {
        return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
                           static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24 & 0xFF)};
    };
    // The generator starts from a fixed number, so the "random" bytes are the same in each run and
    // a failure can be repeated.
    const auto noise = [](std::size_t n) {
        std::string bytes(n, '\0');
        std::uint32_t x = 99;
        for (char& c : bytes)
            c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
        return bytes;
    };
    const std::string text = good.bytes.substr(4);
    std::string foreign = text;
    // Both product lines are 11 characters long, so the size and all the rest of the text stay as
    // they were and only the product name differs. If the line were not found, replace would
    // throw.
    foreign.replace(foreign.find("#AM=Korvane"), 11, "#AM=Grennik");
    const std::string half = text.substr(0, text.size() / 2);
    const struct {
        const char* what;
        std::string bytes;
        // The rows separate two kinds of refusal. A declared length that is too small, too large
        // or negative is kInvalidArgument. A stream that ends before its length, or a complete
        // text that is not a valid state, is kResultFalse.
        tresult expected;
    } rows[] = {
        {"eight bytes", lengthBytes(8) + "#pgm=abc", kInvalidArgument},
        {"no length", std::string("\x01\x00", 2), kResultFalse},
        {"huge length", lengthBytes(0x7FFFFFFF) + "#pgm=x\n", kInvalidArgument},
        {"negative length", lengthBytes(0xFFFFFFF0u) + "#pgm=x\n", kInvalidArgument},
        {"short text", lengthBytes(5000) + "#pgm=cut\nshort", kResultFalse},
        // Whole by its length, but not a state this plug-in wrote.
        {"random bytes", lengthBytes(4096) + noise(4096), kResultFalse},
        {"a line of text", lengthBytes(27) + "Hello, this is not a state\n", kResultFalse},
        {"another product's state", lengthBytes(static_cast<std::uint32_t>(foreign.size())) + foreign,
         kResultFalse},
        {"a state cut in half", lengthBytes(static_cast<std::uint32_t>(half.size())) + half, kResultFalse},
    };
    ktest::LogCapture log;
    for (const auto& row : rows) {
        MemoryStream in;
        in.bytes = row.bytes;
        EXPECT_EQ(p.component->setState(&in), row.expected) << row.what;
        // The state is saved again after each refused load and compared byte for byte. The rows
        // share one instance, so this also shows that every row starts from the same sound.
        MemoryStream now;
        ASSERT_EQ(p.component->getState(&now), kResultOk);
        EXPECT_EQ(now.bytes, good.bytes) << row.what; // the sound is kept
    }
    EXPECT_NE(log.joined().find("Incorrect plugin state, byteSize: 8"), std::string::npos);
    EXPECT_EQ(p.component->setState(nullptr), kInvalidArgument);
}

TEST(AM_VST3_State, ALengthBeyondTheStreamCostsNoMoreThanTheBytesThatCame) {
    Instance p;
    MemoryStream good;
    ASSERT_EQ(p.component->getState(&good), kResultOk);
    // A damaged length near the largest accepted, over a stream of a few bytes.
    const std::uint32_t declared = static_cast<std::uint32_t>(AM_VST3_Processor::kMaxStateBytes) - (1u << 20);
    MemoryStream in;
    // The two low bytes are written as zero, which gives the declared length exactly as long as
    // the limit is a multiple of 65536. Only 100 bytes of text follow.
    in.bytes =
        std::string{0, 0, static_cast<char>(declared >> 16 & 0xFF), static_cast<char>(declared >> 24)} +
        good.bytes.substr(4, 100);
    ktest::AllocationCounter allocations;
    EXPECT_EQ(p.component->setState(&in), kResultFalse);
    // The largest single allocation stays below 1 MiB although the length promises far more, so
    // the text has to be read in pieces as it arrives and not into a buffer of the declared size.
    EXPECT_LT(allocations.largest(), std::size_t{1} << 20);
    // A whole state longer than one piece still loads: an unsealed state padded with zeros, as a host
    // that stores states in blocks hands it back.
    const std::string text = good.bytes.substr(4);
    // The text after the first newline is the state without its program line. The line is replaced
    // by a new one below and left out of the final comparison.
    const std::string body = text.substr(text.find('\n') + 1);
    const std::string big =
        "#pgm=Padded\n" + std::string(AM_HostStateCheck::withoutSeal(body)) + std::string(150000, '\0');
    const auto n = static_cast<std::uint32_t>(big.size());
    MemoryStream whole;
    whole.bytes = std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
                              static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24)} +
                  big;
    EXPECT_EQ(p.component->setState(&whole), kResultOk);
    MemoryStream now;
    ASSERT_EQ(p.component->getState(&now), kResultOk);
    // The padding is not carried into the new save, and the seal that was taken off is back, so
    // the body equals the original one.
    EXPECT_EQ(now.bytes.substr(now.bytes.find('\n') + 1), body);
}

TEST(AM_VST3_State, FailedWritesAreReportedAsFailure) {
    Instance p;
    MemoryStream out;
    // With the stream refusing its writes, getState must pass the failure on, or a host would keep
    // a truncated state as a good one.
    out.failWrites = true;
    EXPECT_EQ(p.component->getState(&out), kResultFalse);
}

TEST(AM_VST3_State, ThePresetPathNamesThePresetInUtf8) {
    Instance p;
    MemoryStream saved;
    ASSERT_EQ(p.component->getState(&saved), kResultOk);
    MemoryStream in;
    in.bytes = saved.bytes;
    in.offerAttributes = true;
    // The folders and the extension are dropped from the path, leaving "Brücke Pad", and the
    // UTF-16 letter U+00FC becomes the two bytes C3 BC in UTF-8.
    in.filePath = u"/home/user/Presets/Br\u00fccke Pad.vstpreset";
    ktest::LogCapture log;
    ASSERT_EQ(p.component->setState(&in), kResultOk);
    // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
    // and the "c" of "cke" is one.
    EXPECT_NE(log.joined().find("Preset name: 'Br\xC3\xBC"
                                "cke Pad'"),
              std::string::npos)
        << log.joined();
}

TEST(AM_VST3_Processor, TheFirst1024EngineChangesOfABlockReachTheHost) {
    Instance p;
    Korvane_AudioMan* engine = p.object().getEngine();
    std::int32_t automatable = -1;
    // Takes the first parameter that the host may automate and that has a real range. With equal
    // minimum and maximum, a normalized value would have no meaning.
    for (std::int32_t i = 0; i < engine->getNumParameters(false) && automatable < 0; ++i) {
        // The leading colons pick the engine's own ParameterInfo over the type of the same name in
        // the VST3 namespace.
        const ::ParameterInfo* info = engine->getParameterInfo(i, false);
        if (info != nullptr && (info->flags & AM_ParamFlag::kAutomatable) && info->maxValue > info->minValue)
            automatable = i;
    }
    ASSERT_GE(automatable, 0);
    const ::ParameterInfo* info = engine->getParameterInfo(automatable, false);
    for (int n = 0; n < 1500; ++n)
        p.object().parameterChanged(automatable, info->maxValue);
    ASSERT_EQ(p.run(64), kResultOk);
    // Of the 1500 changes 1024 are reported and 476 dropped.
    EXPECT_GE(p.outChanges.reported, 1024);
    EXPECT_LT(p.outChanges.reported, 1024 + 64); // the rest dropped; the block's own changes may add a few
    ASSERT_GE(p.outChanges.used, 1);
    const ValueQueue& q = p.outChanges.queues[0];
    // The host knows a parameter by its published index, which need not be its place in the
    // engine's list.
    EXPECT_EQ(q.id, static_cast<ParamID>(info->publishedIndex));
    // The engine was given the parameter's maximum in its own units, which is 1.0 on the host's
    // scale of 0 to 1.
    EXPECT_DOUBLE_EQ(q.values[0], 1.0); // normalized
    // Emptied after the block.
    p.outChanges.clear();
    // The counter is set back as well as the queues, so that the second block is measured by
    // itself. Changes left over from the first would raise it again.
    p.outChanges.reported = 0;
    ASSERT_EQ(p.run(64), kResultOk);
    EXPECT_LT(p.outChanges.reported, 64);
}

TEST(AM_VST3_Processor, BusArrangementsFollowTheEnginesCounts) {
    Instance p;
    // An instrument: no audio input of the engine's own, one output bus.
    ASSERT_EQ(p.object().getEngine()->getPluginInfo().inputCount, 0);
    // Three entries, as many as the largest count in the rows, so that no row makes the callee
    // read past the array.
    SpeakerArrangement arr[3] = {SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::kStereo};
    const struct {
        int32 ins, outs;
        bool ok;
    } rows[] = {{0, 1, true}, {0, 2, true}, {0, 3, false}, {1, 1, false}, {3, 1, false}};
    // One or two output buses are accepted and three are not, while the rows with one or three
    // inputs are refused even though their output count is fine.
    for (const auto& row : rows)
        EXPECT_EQ(p.processor->setBusArrangements(arr, row.ins, arr, row.outs) == kResultOk, row.ok)
            << row.ins << " in " << row.outs << " out";
    // An arrangement of 0 has no speakers. It is accepted for the output, which fits with process
    // taking an output bus without channels.
    SpeakerArrangement none = 0;
    EXPECT_EQ(p.processor->setBusArrangements(nullptr, 0, &none, 1), kResultOk);
}
