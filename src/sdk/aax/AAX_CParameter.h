// Our declarations of the AAX parameter classes: the parameter interface the parameter manager
// holds, the typed parameter with its taper delegate (normalized value <-> real value) and its
// display delegate (real value -> text), in the SDK's names.
#pragma once

#include "sdk/aax/AAX.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

// Holds a control's value as one double from 0 to 1 and turns it into a typed value or text only
// when asked. A write arrives normalized or in the parameter's own type, which the taper maps down
// to 0..1; a read maps it back up, and the display delegate formats the result. Taper, display and
// parameter share the type T, while callers holding the untyped interface use typed calls that
// report false on a mismatch. The delegates are cloned at construction, so the caller's own may be
// temporaries.
enum AAX_EParameterType : std::int32_t { AAX_eParameterType_Discrete = 0, AAX_eParameterType_Continuous = 1 };

class AAX_IParameter {
public:
    // AAX_CParameterManager owns its parameters through pointers to this interface, so the
    // destructor has to be virtual for a typed parameter to free its delegates.
    virtual ~AAX_IParameter() = default;
    virtual AAX_CParamID Identifier() const = 0;
    virtual const AAX_CString& Name() const = 0;
    virtual bool Automatable() const = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual void SetNormalizedValue(double normalized) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual std::int32_t GetNumberOfSteps() const = 0;
    virtual void SetNumberOfSteps(std::int32_t steps) = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual void SetType(AAX_EParameterType type) = 0;
    virtual bool GetValueAsBool(bool* value) const = 0;
    virtual bool GetValueAsInt32(std::int32_t* value) const = 0;
    virtual bool GetValueAsFloat(float* value) const = 0;
    virtual bool SetValueWithBool(bool value) = 0;
    virtual bool SetValueWithInt32(std::int32_t value) = 0;
    virtual bool SetValueWithFloat(float value) = 0;
    virtual bool GetValueString(AAX_CString* text) const = 0;
};

// ---------------------------------------------------------------- tapers

template <typename T> class AAX_ITaperDelegate {
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T real) const = 0;
    virtual T Minimum() const = 0;
    virtual T Maximum() const = 0;
    // Returns a new heap object that the caller must delete; AAX_CParameter does so in its
    // destructor.
    virtual AAX_ITaperDelegate* Clone() const = 0;
};

template <typename T> class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    // The split is at 0.5, which itself counts as on: 0.49 gives 0 and 0.5 gives 1. A NaN fails
    // the comparison and gives 0.
    T NormalizedToReal(double normalized) const override { return static_cast<T>(normalized >= 0.5); }
    double RealToNormalized(T real) const override { return real ? 1.0 : 0.0; }
    T Minimum() const override { return static_cast<T>(0); }
    T Maximum() const override { return static_cast<T>(1); }
    AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
};

// Real = minimum + normalized x (maximum - minimum); whole-number types round to the nearest.
template <typename T> class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T minimum, T maximum) : min_(minimum), max_(maximum) {}
    T NormalizedToReal(double normalized) const override {
        // Finite input is clamped, but infinity is treated like NaN, so +infinity yields the
        // minimum and not the maximum.
        const double n = std::isfinite(normalized) ? std::fmin(std::fmax(normalized, 0.0), 1.0) : 0.0;
        const double real =
            static_cast<double>(min_) + n * (static_cast<double>(max_) - static_cast<double>(min_));
        // A plain cast would cut toward zero. In a range of 0..10, 0.26 gives 2.6 and floor(3.1) =
        // 3; in -5..5, 0.25 gives -2.5 and floor(-2.0) = -2, so halves round up.
        if constexpr (std::is_integral_v<T>)
            return static_cast<T>(std::floor(real + 0.5));
        else
            return static_cast<T>(real);
    }
    double RealToNormalized(T real) const override {
        // An empty range would divide by zero below. Every value then maps to 0, which
        // NormalizedToReal turns back into the minimum.
        if (max_ == min_) return 0.0;
        const double n = (static_cast<double>(real) - static_cast<double>(min_)) /
                         (static_cast<double>(max_) - static_cast<double>(min_));
        // A value outside the range lands on the nearer end: 15 in a range of 0..10 gives 1.5 and
        // comes out as 1.
        return std::fmin(std::fmax(n, 0.0), 1.0);
    }
    T Minimum() const override { return min_; }
    T Maximum() const override { return max_; }
    AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }

private:
    T min_, max_;
};

// ---------------------------------------------------------------- display

template <typename T> class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual bool ValueToString(T value, AAX_CString* text) const = 0;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
};

template <typename T> class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText)
        : false_(falseText), true_(trueText) {}
    bool ValueToString(T value, AAX_CString* text) const override {
        // text is not checked here; GetValueString does that for the parameter, so a direct caller
        // must pass a valid pointer.
        text->Set(value ? true_.Get() : false_.Get());
        return true;
    }
    const AAX_CString& FalseText() const { return false_; }
    const AAX_CString& TrueText() const { return true_; }
    AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }

private:
    AAX_CString false_, true_;
};

// Whole-number types get decimals too: the integer 5 reads "5.00" at the default Precision.
template <typename T, int Precision = 2> class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    bool ValueToString(T value, AAX_CString* text) const override {
        char buffer[64];
        // snprintf stops at the buffer's size and still terminates the text, so a very long number
        // is cut to 63 characters.
        std::snprintf(buffer, sizeof buffer, "%.*f", Precision, static_cast<double>(value));
        text->Set(buffer);
        return true;
    }
    static constexpr int kPrecision = Precision;
    AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
};

// ---------------------------------------------------------------- the typed parameter

template <typename T> class AAX_CParameter : public AAX_IParameter {
public:
    // Keeps copies of the delegates.
    AAX_CParameter(AAX_CParamID id, const AAX_CString& name, T defaultValue,
                   const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                   bool automatable)
        : id_(id != nullptr ? id : ""), name_(name), taper_(taper.Clone()), display_(display.Clone()),
          automatable_(automatable), default_(taper.RealToNormalized(defaultValue)), value_(default_) {}
    // Both clones belong to this object alone. Copying is deleted because two copies would free
    // the same pair.
    ~AAX_CParameter() override {
        delete taper_;
        delete display_;
    }
    AAX_CParameter(const AAX_CParameter&) = delete;
    AAX_CParameter& operator=(const AAX_CParameter&) = delete;

    // Points into id_, which nothing changes after construction, so the pointer stays valid as
    // long as the parameter lives.
    AAX_CParamID Identifier() const override { return id_.c_str(); }
    const AAX_CString& Name() const override { return name_; }
    bool Automatable() const override { return automatable_; }
    double GetNormalizedValue() const override { return value_; }
    void SetNormalizedValue(double normalized) override {
        // Keeps value_ within 0..1 whatever taper is in use; NaN and either infinity become 0.
        value_ = std::isfinite(normalized) ? std::fmin(std::fmax(normalized, 0.0), 1.0) : 0.0;
    }
    double GetNormalizedDefaultValue() const override { return default_; }
    std::int32_t GetNumberOfSteps() const override { return steps_; }
    // The count is only kept for whoever asks: setting a value does not snap it to these steps.
    void SetNumberOfSteps(std::int32_t steps) override { steps_ = steps; }
    AAX_EParameterType GetType() const override { return type_; }
    void SetType(AAX_EParameterType type) override { type_ = type; }

    T GetValue() const { return taper_->NormalizedToReal(value_); }
    // Only the normalized form is kept. An integer 7 in a range of 0..10 is held as 0.7 and read
    // back as floor(7.0 + 0.5) = 7, while a float may return with a small rounding difference.
    void SetValue(T real) { value_ = taper_->RealToNormalized(real); }
    const AAX_ITaperDelegate<T>& Taper() const { return *taper_; }
    const AAX_IDisplayDelegate<T>& Display() const { return *display_; }

    bool GetValueAsBool(bool* value) const override { return get(value); }
    bool GetValueAsInt32(std::int32_t* value) const override { return get(value); }
    bool GetValueAsFloat(float* value) const override { return get(value); }
    bool SetValueWithBool(bool value) override { return set(value); }
    bool SetValueWithInt32(std::int32_t value) override { return set(value); }
    bool SetValueWithFloat(float value) override { return set(value); }
    bool GetValueString(AAX_CString* text) const override {
        return text != nullptr && display_->ValueToString(GetValue(), text);
    }

private:
    // Only the parameter's own type answers.
    template <typename U> bool get(U* out) const {
        // The types are compared at compile time and nothing is converted: GetValueAsInt32 on a
        // float parameter returns false and leaves *out untouched.
        if constexpr (std::is_same_v<U, T>) {
            if (out == nullptr) return false;
            *out = GetValue();
            return true;
        } else {
            (void)out;
            return false;
        }
    }
    template <typename U> bool set(U in) {
        // A mismatch leaves value_ as it was: SetValueWithInt32(1) on a bool parameter returns
        // false.
        if constexpr (std::is_same_v<U, T>) {
            SetValue(in);
            return true;
        } else {
            (void)in;
            return false;
        }
    }

    std::string id_;
    AAX_CString name_;
    const AAX_ITaperDelegate<T>* taper_;
    const AAX_IDisplayDelegate<T>* display_;
    bool automatable_;
    // Normalized, like value_. It must stay declared ahead of value_, because members are
    // initialized in declaration order and the constructor copies one into the other.
    double default_;
    double value_;
    std::int32_t steps_ = 0;
    // Not derived from T: a bool parameter also reports continuous until SetType is called.
    AAX_EParameterType type_ = AAX_eParameterType_Continuous;
};
