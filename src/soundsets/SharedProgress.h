// The progress record of one soundset job, shared by the job thread (writer) and a GUI display
// (reader, any time, without a lock). Texts are kept in storage whose elements never move and
// never change once added; the newest one is published after it is complete, so a reader that
// copies getMessage() always gets one whole text.
#pragma once

#include "soundsets/AM_FileArchiveProgress.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

class SharedProgress final : public AM_FileArchive::Progress {
public:
    SharedProgress();
    SharedProgress(const SharedProgress&) = delete;
    SharedProgress& operator=(const SharedProgress&) = delete;

    // Nothing happens when the text equals the newest one.
    void addMessage(const char* text) override;
    void addMessage(const std::string& text) { addMessage(text.c_str()); }
    void setFraction(float percent) override { fraction.store(percent, std::memory_order_relaxed); }
    void setFinished() override { finished.store(true, std::memory_order_release); }
    void setCurrent(int number) override { current.store(number, std::memory_order_relaxed); }
    void setTotal(int count) override { total.store(count, std::memory_order_relaxed); }

    const char* getMessage() const override {
        return currentMessage.load(std::memory_order_acquire)->c_str();
    }
    float getFraction() const override { return fraction.load(std::memory_order_relaxed); }
    bool isFinished() const override { return finished.load(std::memory_order_acquire); }
    int getCurrent() const override { return current.load(std::memory_order_relaxed); }
    int getTotal() const override { return total.load(std::memory_order_relaxed); }

private:
    std::mutex writeMutex;            // writers only; readers never take it
    std::deque<std::string> messages; // grows at the back only: elements never move
    std::atomic<const std::string*> currentMessage;
    std::atomic<float> fraction{0.0f};
    std::atomic<int> current{0};
    std::atomic<int> total{0};
    std::atomic<bool> finished{false};
};
