// The test pictures' writer, built into the plug-in tests too.
#include "../graphics/PngWriter.cpp"
