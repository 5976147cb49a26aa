// Runs a callable when the scope ends (a scope-exit guard).
#pragma once

#include <functional>
#include <utility>

namespace AM_STD {

class FinalAction {
public:
    FinalAction() = default;
    explicit FinalAction(std::function<void()> action) : action_(std::move(action)) {}
    FinalAction(FinalAction&& other) noexcept : action_(std::exchange(other.action_, nullptr)) {}
    FinalAction(const FinalAction&) = delete;
    FinalAction& operator=(const FinalAction&) = delete;
    FinalAction& operator=(FinalAction&&) = delete;
    ~FinalAction() {
        if (action_) action_();
    }

    // Drops the callable without running it.
    void dismiss() { action_ = nullptr; }

private:
    std::function<void()> action_;
};

} // namespace AM_STD
