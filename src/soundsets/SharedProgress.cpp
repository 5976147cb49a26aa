// The shared progress record's texts: each new text stored where it never moves, then published whole.
#include "soundsets/SharedProgress.h"

#include <cstring>

SharedProgress::SharedProgress() {
    messages.emplace_back();
    currentMessage.store(&messages.back(), std::memory_order_release);
}

void SharedProgress::addMessage(const char* text) {
    if (!text) text = "";
    std::lock_guard<std::mutex> lock(writeMutex);
    if (messages.back() == text) return;
    messages.emplace_back(text);
    currentMessage.store(&messages.back(), std::memory_order_release);
}
