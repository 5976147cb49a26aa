// The printable encoding of a preset's data block (the contents of text and binary parameters).
//
// A small dictionary coder made of letters, digits, ':', '!', '?', '=' and line feeds: ten frequent
// 32-bit words and twenty-six frequent byte values are declared in a header and then referenced by
// one letter each, every item may carry a repeat count, and the text ends with a checksum. It only
// keeps the preset a text file; it hides nothing. Messages of both directions go to standard output.
#pragma once

#include <cstddef>
#include <string_view>

// Characters that encoding length bytes can need at most: two letters per byte, the header
// (10 x 9 + 26 x 3), the checksum and one line feed per 64 characters. Use it to size the output.
std::size_t AM_encodedBinaryChunkBound(std::size_t length);

// Writes the encoded form of data into out and returns the number of characters written; no
// terminating zero. out must hold AM_encodedBinaryChunkBound(length) characters.
int AM_encodeBinaryChunk(char* out, const void* data, int length);

// Decodes the first encoded text found in text into out (null: only check) and answers true on
// success. At most maxBytes bytes are ever written; fewer is not an error. produced, when given,
// receives the number of bytes decoded (also on failure: what was written so far).
bool AM_decodeBinaryChunk(void* out, std::string_view text, std::size_t maxBytes,
                          std::size_t* produced = nullptr);

// The same over a zero-terminated text.
bool AM_decodeBinaryChunk(void* out, const char* text, int maxBytes);
