// File kinds of clipboard and drag-and-drop entries that the soundset code asks for.
// The full kind registry (names, kind tree) belongs to the clipboard layer; these numbers are
// what is stored in its entries, so they must not change.
#pragma once

namespace AM_FileKind {

inline constexpr int Folder = 2;
inline constexpr int SoundsetFile = 19;
inline constexpr int TqmScript = 20;
inline constexpr int SvgImage = 21;
inline constexpr int Text = 23;

} // namespace AM_FileKind
