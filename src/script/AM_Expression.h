// AM_Expression: formula text compiled once into an evaluation tree, evaluated many times in double
// precision while the variables it is bound to change. Used by the wavetable formulas.
//
// Grammar (lowest precedence first): list "," | comparison < <= > >= == != | sum + - | term * / % |
// factor ^ (from the right; a leading unary minus negates the whole chain, so -2^2 is -4) |
// unary + - | base: number, variable, function (one-argument functions take a power: sin x),
// "(" list ")". Names are lowercase; caller bindings hide built-ins of the same name.
// Not thread-safe per tree only in the sense that evaluation reads the bound doubles.
#pragma once

#include <cstdint>
#include <memory>

struct AM_ExpressionNode;

namespace AM_Expression {

// Type codes of bindings and nodes: low five bits 0 variable, 1 constant, 8 + n function of n
// arguments, 16 + n closure of n arguments (called with its context first); 0x20 marks a pure
// function whose result depends on its arguments alone (it may be folded at compile time).
enum : std::int32_t {
    kVariable = 0,
    kConstant = 1,
    kFunction0 = 8,
    kClosure0 = 16,
    kPure = 0x20,
};
constexpr int kMaxArguments = 7;

// One caller-supplied name. address: the bound double for a variable (or the value of a constant),
// the routine for a function (double (*)(double, ...)) or closure (double (*)(void*, double, ...)).
struct Binding {
    const char* name = nullptr;
    const void* address = nullptr;
    std::int32_t type = kVariable;
    void* context = nullptr;
};

// Compiles text against the bindings (which must outlive the tree). Returns the tree, or null with
// *errorPosition set to the number of characters read up to and including the failing token (>= 1).
AM_ExpressionNode* compile(const char* text, const Binding* bindings, int bindingCount, int* errorPosition);

// NaN for a null tree.
double evaluate(const AM_ExpressionNode* tree);

// Deletes the node and all its parameters; null is ignored.
void freeTree(AM_ExpressionNode* tree);

struct TreeDeleter {
    void operator()(AM_ExpressionNode* t) const { freeTree(t); }
};
using Tree = std::unique_ptr<AM_ExpressionNode, TreeDeleter>;

} // namespace AM_Expression

// A node of the evaluation tree; owns its parameters.
struct AM_ExpressionNode {
    std::int32_t type = AM_Expression::kConstant;
    double value = 0.0;            // constant
    const void* address = nullptr; // bound double or routine
    AM_ExpressionNode* parameters[AM_Expression::kMaxArguments] = {};
    void* context = nullptr; // closures only
};
