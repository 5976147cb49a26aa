// The built plug-in file, loaded with dlopen as a host loads it, processing on a thread it has
// never seen: not even the first block may allocate. A dynamically loaded library's thread-local
// storage is allocated on a thread's first use unless it lives in the static block, so this
// watches every malloc of that thread through the address sanitizer's hook.
#include "sdk/clap/clap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <vector>

// Weak, so the test still links when no sanitizer runtime provides the function; its address is
// then null, which the test checks before calling it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

namespace clapaudiothreadtest {

// Per thread, so allocations made by other threads while the block runs are not counted.
thread_local volatile bool counting = false; // volatile: malloc is assumed not to read it
thread_local bool isAudio = false;
std::atomic<int> mallocs{0};

// Runs inside malloc itself, so it must not allocate. Relaxed order is enough because the thread
// that counts also reads the total.
void onMalloc(const volatile void*, std::size_t) {
    if (counting) mallocs.fetch_add(1, std::memory_order_relaxed);
}
// The installer takes a pair of hooks; frees are not counted.
void onFree(const volatile void*) {}

std::atomic<int> misbehaviour{0};

// The tables are static because the plug-in keeps using the returned pointers after this call.
// Both thread answers come from isAudio, so a thread that never sets it counts as the main thread.
const void* hostExtension(const clap_host_t*, const char* id) {
    static const clap_host_thread_check_t threads = {[](const clap_host_t*) { return !isAudio; },
                                                     [](const clap_host_t*) { return isAudio; }};
    // Only the two misbehaviour severities are counted; other messages are dropped.
    static const clap_host_log_t log = {[](const clap_host_t*, clap_log_severity s, const char*) {
        if (s == CLAP_LOG_HOST_MISBEHAVING || s == CLAP_LOG_PLUGIN_MISBEHAVING) misbehaviour.fetch_add(1);
    }};
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &threads;
    if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &log;
    return nullptr;
}

} // namespace clapaudiothreadtest

using namespace clapaudiothreadtest;

TEST(ClapEndToEnd, TheFirstBlockOnANewThreadAllocatesNothing) {
    if (__sanitizer_install_malloc_and_free_hooks == nullptr)
        GTEST_SKIP() << "needs the address sanitizer's malloc hook";
    ASSERT_NE(__sanitizer_install_malloc_and_free_hooks(onMalloc, onFree), 0);
    // RTLD_NOW resolves the library's functions here, so no lazy binding falls into the measured
    // block.
    void* library = dlopen(KORVANE_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->init(KORVANE_PLUGIN_FILE));
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    clap_host_t host{};
    host.clap_version = {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION};
    host.name = "korvane-tests";
    host.vendor = host.url = host.version = "";
    host.get_extension = &hostExtension;
    host.request_restart = host.request_process = host.request_callback = [](const clap_host_t*) {};
    const clap_plugin_t* plugin = factory->create_plugin(factory, &host, "com.tavr.Korvane");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));

    std::vector<float> left(512), right(512);
    // Starts at -1 so that a count that was never taken cannot pass as zero.
    int counted = -1;
    bool processed = false, hookSees = false;
    // Created only after activation, so this thread's first contact with the library is the
    // measured calls.
    std::thread audio([&] {
        isAudio = true;
        float* channels[2] = {left.data(), right.data()};
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        // An empty event list: size 0 leaves nothing to fetch. The output list below accepts
        // events and discards them.
        const clap_input_events_t in = {
            nullptr, [](const clap_input_events_t*) -> std::uint32_t { return 0; },
            [](const clap_input_events_t*, std::uint32_t) -> const clap_event_header_t* { return nullptr; }};
        const clap_output_events_t out = {
            nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
        clap_process_t p{};
        p.steady_time = -1;
        p.frames_count = 512;
        p.audio_outputs = &output;
        p.audio_outputs_count = 1;
        p.in_events = &in;
        p.out_events = &out;
        // The counted window holds only start_processing and one block of 512 frames, the maximum
        // given to activate.
        mallocs = 0;
        counting = true;
        const bool started = plugin->start_processing(plugin);
        processed = started && plugin->process(plugin, &p) == CLAP_PROCESS_CONTINUE;
        counting = false;
        // Taken before the probe below adds its own allocation.
        counted = mallocs.load();
        if (started) plugin->stop_processing(plugin);
        // The hook sees this thread's allocations: the zero above is a measurement.
        counting = true;
        // The volatile pointer keeps the compiler from removing the unused malloc and free pair.
        // With counted at 0, the probe raises mallocs to 1 and hookSees becomes true.
        void* volatile probe = std::malloc(64);
        std::free(probe);
        counting = false;
        hookSees = mallocs.load() > counted;
    });
    // After the join the plain captured variables can be read without a race. The checks are
    // EXPECT, so a failure still reaches the teardown.
    audio.join();
    EXPECT_TRUE(processed);
    EXPECT_EQ(counted, 0);
    EXPECT_TRUE(hookSees);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    entry->deinit();
    dlclose(library);
    // Read last, so misbehaviour logged during teardown counts too.
    EXPECT_EQ(misbehaviour.load(), 0);
}
