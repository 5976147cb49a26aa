// Where the preset reader hands over the "<? ... ?>" blocks of a preset text to the script engine.
//
// Preset texts come from files and hosts nobody vouches for, so a script handed over here runs
// with what AM_ScriptSandbox grants and nothing else: it may set parameters of its own engine,
// and it gets no file access and no system access (no processes, no environment, no libraries).
// The reader always passes the closed sandbox; an implementation must honour it.
#pragma once

#include <string_view>

struct AM_ScriptSandbox {
    bool fileAccess = false;
    bool systemAccess = false;
};

class AM_ScriptHandOver {
public:
    virtual ~AM_ScriptHandOver() = default;

    // Compiles and runs one block. text starts right after the "<?" and runs to the end of the
    // preset text; line is the line number of the "<?". Returns the number of characters consumed
    // through the closing "?>" (the reader clamps it to the text) and stores the line number
    // reached in lineAfter.
    virtual int compileAndRun(std::string_view text, int line, const AM_ScriptSandbox& sandbox,
                              int& lineAfter) = 0;

    // Once at the end of a reading: log and free the variables the scripts made.
    virtual void dumpAndFreeVariables() = 0;
};
