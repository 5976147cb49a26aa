// Runs one life of a plug-in instance on each of several threads at once, round after round, as
// hosts that scan and create plug-ins in parallel do; counts the lives that went wrong.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace ktest {

// life: one whole life (create .. destroy) on the calling thread; false when it went wrong.
// Returns how many of threads x rounds lives failed. The threads start each round together.
inline int failedInstanceLives(int threads, int rounds, const std::function<bool()>& life) {
    std::atomic<int> failed{0};
    std::atomic<int> arrived{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int r = 0; r < rounds; ++r) {
                // A barrier per round: every thread's create and destroy overlap another's.
                arrived.fetch_add(1);
                while (arrived.load() < threads * (r + 1))
                    std::this_thread::yield();
                if (!life()) failed.fetch_add(1);
            }
        });
    for (std::thread& w : workers)
        w.join();
    return failed.load();
}

} // namespace ktest
