// The unit of every continuous parameter of the product and of the whole numbers that have one
// (AM_ParameterText's codes), set on the collected table so that the host's text and the editor carry it.
#pragma once

class AM_AudioMan;

namespace Korvane_ParameterUnits {

// Sets the units on engine's collected parameter table; a module the engine lacks is skipped.
void apply(AM_AudioMan& engine);

} // namespace Korvane_ParameterUnits
