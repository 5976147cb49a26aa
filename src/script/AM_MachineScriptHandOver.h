// The preset reader's script engine: one per reading (made by the factory given to
// AM_ParaManPresetText::setScriptFactory). The machine is made at the first section and lives to
// the end of the text; scripts run with the closed sandbox the reader passes.
#pragma once

#include "presetfile/AM_ScriptHandOver.h"

#include <memory>

class AM_MachineCompiler;
class KeyWordMan;

class AM_MachineScriptHandOver : public AM_ScriptHandOver {
public:
    // keywords: the parameter manager's keyword manager; not owned, outlives the hand-over.
    explicit AM_MachineScriptHandOver(KeyWordMan* keywords);
    ~AM_MachineScriptHandOver() override;

    int compileAndRun(std::string_view text, int line, const AM_ScriptSandbox& sandbox,
                      int& lineAfter) override;
    void dumpAndFreeVariables() override;

    // The machine of the current reading; nullptr before the first section and after the dump.
    AM_MachineCompiler* machine() const { return machine_.get(); }
    const AM_ScriptSandbox& sandbox() const { return sandbox_; }

private:
    KeyWordMan* keywords_;
    AM_ScriptSandbox sandbox_{};
    std::unique_ptr<AM_MachineCompiler> machine_;
};
