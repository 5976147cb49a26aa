// Value-to-text formatters: small tree objects, looked up by name, that turn a parameter value
// plus its record into display text ("1.00kHz", "70 : 30", "-12.3dB").
//
// Number texts round to the nearest value at every precision, "%.0f" included (999.9 Hz shows
// "1000Hz"); the framework's own printing truncates "%.0f", which is not what a display wants,
// so these texts go through printf formatting as in the "C" locale, whatever the host has set.
//
// The registry is a chain of siblings whose first element is the root; the GUI registers one
// object of each kind when it starts and reads them from its thread only.
#pragma once

#include "foundation/AM_Tree.h"

#include <cstddef>
#include <cstdint>

struct ParameterInfo;

// What a formatter needs of the GUI side: the engine's records (for parameter references) and the
// display state. The view manager implements it.
class AM_FormatContext {
public:
    virtual ~AM_FormatContext() = default;
    // The global table's record of a global id; nullptr when there is none.
    virtual const ParameterInfo* getParameterInfo(std::int32_t id) = 0;
    // The short name at the start of the module row of moduleIndex; nullptr when there is none.
    virtual const char* getModuleName(std::int32_t moduleIndex) = 0;
    // True while an active control asks for fine display (its state query has bit 0 set).
    virtual bool isFineDisplay() = 0;
};

class AM_ValueToStringObject : public AM_Tree {
public:
    static constexpr int kNameField = 32;

    // The name is cut to 31 characters; nullptr gives "noSetATValueToStringObject".
    explicit AM_ValueToStringObject(const char* name = "generic");

    const char* getName() const override { return name; }

    // Depth first over this formatter, its subtree and the following siblings; compares the first
    // 32 characters of the name.
    virtual AM_ValueToStringObject* findFormatter(const char* text);
    virtual bool isFormatter() { return true; }
    // Writes the text of value into out (outSize bytes, always terminated when outSize > 0).
    // Does nothing when info is nullptr. context may be nullptr: no references, no fine display.
    virtual void format(AM_FormatContext* context, const ParameterInfo* info, const float& value, char* out,
                        std::size_t outSize);

protected:
    char name[kNameField] = {};
};

#define AM_DECLARE_FORMATTER(Class, defaultName)                                                             \
    class Class : public AM_ValueToStringObject {                                                            \
    public:                                                                                                  \
        explicit Class(const char* name = defaultName) : AM_ValueToStringObject(name) {}                     \
        void format(AM_FormatContext* context, const ParameterInfo* info, const float& value, char* out,     \
                    std::size_t outSize) override;                                                           \
    }

AM_DECLARE_FORMATTER(AM_RatioValueToStringObject, "ratio");
AM_DECLARE_FORMATTER(AM_HertzValueToStringObject, "hertz");
AM_DECLARE_FORMATTER(AM_MsecValueToStringObject, "msec");
AM_DECLARE_FORMATTER(AM_PercentValueToStringObject, "percent");
AM_DECLARE_FORMATTER(AM_MixValueToStringObject, "mix");
AM_DECLARE_FORMATTER(AM_BalanceValueToStringObject, "balance");
AM_DECLARE_FORMATTER(AM_DBValueToStringObject, "dbval");
AM_DECLARE_FORMATTER(AM_IpsValueToStringObject, "ips");
AM_DECLARE_FORMATTER(AM_EmptyValueToStringObject, "empty");

#undef AM_DECLARE_FORMATTER

// Integer kinds show onText for a whole value above 0, else offText; other kinds as the base.
class AM_BtnValueToStringObject : public AM_ValueToStringObject {
public:
    // The texts are not copied: they must outlive the formatter (string literals in practice).
    AM_BtnValueToStringObject(const char* name, const char* offText, const char* onText);
    ~AM_BtnValueToStringObject() override;
    void format(AM_FormatContext* context, const ParameterInfo* info, const float& value, char* out,
                std::size_t outSize) override;

private:
    const char* offText = nullptr;
    const char* onText = nullptr;
};

// Appends formatter to the registry chain starting at root. A name the registry already finds is
// logged and refused: the formatter is deleted and the first one kept. Returns true when added.
// The root owns what it holds (the tree deletes following siblings).
bool AM_registerValueToString(AM_ValueToStringObject* root, AM_ValueToStringObject* formatter);
// Logs "WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: %s" and answers nullptr for an unknown name.
AM_ValueToStringObject* AM_findValueToString(AM_ValueToStringObject* root, const char* name);
// The GUI's start-up set: a new "generic" root followed by ratio, hertz, msec, percent, mix,
// balance, dbval, ips, onoff, empty, onetwo, bipolarUnipolar. The caller owns the root.
AM_ValueToStringObject* AM_createStandardFormatters();
