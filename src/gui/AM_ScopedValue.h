// Holds a variable at a value for one scope and puts the given end value back on every way out
// (the input handlers' busy flags and phases, the tick's re-entry flags).
#pragma once

template <typename T> class AM_ScopedValue {
public:
    AM_ScopedValue(T& target, T during, T after) : target(target), after(after) { target = during; }
    ~AM_ScopedValue() { target = after; }
    AM_ScopedValue(const AM_ScopedValue&) = delete;
    AM_ScopedValue& operator=(const AM_ScopedValue&) = delete;

private:
    T& target;
    T after;
};
