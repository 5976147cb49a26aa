// The preset reader's script engine: a machine made at the first script section that compiles and runs
// each section with the reader's sandbox, then lists and frees the variables at the end.
#include "script/AM_MachineScriptHandOver.h"

#include "script/AM_MachineCompiler.h"

AM_MachineScriptHandOver::AM_MachineScriptHandOver(KeyWordMan* keywords) : keywords_(keywords) {}

AM_MachineScriptHandOver::~AM_MachineScriptHandOver() = default;

int AM_MachineScriptHandOver::compileAndRun(std::string_view text, int line, const AM_ScriptSandbox& sandbox,
                                            int& lineAfter) {
    // The reader's grant (closed for presets) is what every built-in that reaches a file or the
    // system must check; the language itself has none yet.
    sandbox_ = sandbox;
    if (!machine_) machine_ = std::make_unique<AM_MachineCompiler>(keywords_);
    machine_->setSandbox(sandbox_);
    const int consumed = machine_->compileAndRun(text, line);
    lineAfter = machine_->line();
    return consumed;
}

void AM_MachineScriptHandOver::dumpAndFreeVariables() {
    if (!machine_) return;
    machine_->dumpAndFreeVariables();
    machine_.reset();
}
