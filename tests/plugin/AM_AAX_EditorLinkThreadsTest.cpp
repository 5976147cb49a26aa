// Engine notifications from the audio thread while editors register and unregister with the AAX
// effect parameters: a notification reaches only a link that is still registered, and none is
// inside a link once its unregistration has returned (so the editor may go).
#include "AaxTestHost.h"

#include "engineroot/Korvane_AudioMan.h"
#include "params/ParameterInfo.h"
#include "plugin/aax/AM_AAX_EffectGUI_Win.h"
#include "plugin/aax/AM_AAX_ViewInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Counts its calls and marks while one is inside.
class SlowLink : public AM_AAX_EditorLink {
public:
    void extern_setParameter(std::int32_t, float) override {
        inside.store(true);
        for (int i = 0; i < 200; ++i)
            spin.fetch_add(1, std::memory_order_relaxed);
        calls.fetch_add(1);
        inside.store(false);
    }
    void presentPresetChanged() override {}
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
    std::atomic<int> spin{0};
};

// A parameter without a published id: its changes go to the editor link.
std::int32_t unpublishedFloat(Korvane_AudioMan& e) {
    for (std::int32_t n = 0; n < e.getNumParameters(false); ++n) {
        const ParameterInfo* p = e.getParameterInfo(n, false);
        const std::int32_t pub = e.getPublishedIndex(n);
        if (p && p->kind() == AM_ParamKind::kFloat && (pub < 0 || e.getInternalIndex(pub) != n)) return n;
    }
    return -1;
}

// Automation on a thread of its own, counting finished notifications.
class AutomationThread {
public:
    AutomationThread(AM_AAX_Parameters& p, std::int32_t index)
        : thread([this, &p, index] {
              while (!stop.load()) {
                  AM_AAX_Parameters::handleEngineCallback(1, index, &p, 0);
                  rounds.fetch_add(1);
              }
          }) {}
    ~AutomationThread() {
        stop.store(true);
        thread.join();
    }
    // Returns once at least one whole notification ran after the call.
    void waitForARound() const {
        const int start = rounds.load();
        while (rounds.load() < start + 2)
            std::this_thread::yield();
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread thread;
};

TEST(AM_AAX_EditorLinkThreads, AutomationWhileEditorsOpenAndCloseReachesOnlyLiveOnes) {
    ktest::LogCapture log; // the view interfaces log their set-up
    atest::Instance aax;
    AM_AAX_Parameters& p = *aax.params;
    const std::int32_t index = unpublishedFloat(*p.getEngine());
    ASSERT_GE(index, 0);
    AM_AAX_EffectGUI_Win gui;
    AutomationThread automation(p, index);

    // The editor's own view interface, opened and closed.
    for (int i = 0; i < 200; ++i) {
        auto vi = std::make_unique<AM_AAX_ViewInterface>(p, gui, nullptr);
        vi->setViewMan(nullptr);
        ASSERT_TRUE(vi->isRegistered());
        automation.waitForARound();
        vi.reset();
    }

    // A link that is slow to answer: once unregistered, nobody is inside it and it hears no more.
    for (int i = 0; i < 200; ++i) {
        auto link = std::make_unique<SlowLink>();
        AM_AAX_EditorLink* pointer = link.get();
        ASSERT_EQ(p.SetCustomData(AM_AAX_Parameters::kEditorInterface, sizeof pointer, &pointer),
                  AAX_SUCCESS);
        automation.waitForARound();
        pointer = nullptr;
        ASSERT_EQ(p.SetCustomData(AM_AAX_Parameters::kEditorInterface, sizeof pointer, &pointer),
                  AAX_SUCCESS);
        ASSERT_FALSE(link->inside.load()) << "round " << i;
        const int heard = link->calls.load();
        EXPECT_GT(heard, 0);
        automation.waitForARound();
        ASSERT_EQ(link->calls.load(), heard) << "round " << i;
    }
}

} // namespace
