// The engine's record of the editor's skin: the text parameter "GFile" of "PCore".
#pragma once

#include <string>

class AM_View_Interface;

// Writes name into "GFile", cut to the parameter's length; nothing without the parameter.
void AM_writeSkinName(AM_View_Interface* vi, std::string name);
