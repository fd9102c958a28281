// Counting the CR bytes of a span, the line ends that the entries file's
// count and the skipping of lines rest on: the picker passes every byte of
// a file that may hold millions of lines through it, so it counts a vector
// register's width at a time, on x86-64 in 32-byte registers where the
// processor has them, and can watch for the end marker in the same pass.
#pragma once

#include <cstddef>
#include <cstdint>

std::size_t CountCr(const uint8_t* bytes, std::size_t n);
// The same count in the same pass, unless a 0x1A (the end of a text file's
// text) is among the bytes: then kMarkerAmong, and the count is the
// caller's to redo up to the marker.
constexpr std::size_t kMarkerAmong = SIZE_MAX;
std::size_t CountCrUnlessMarker(const uint8_t* bytes, std::size_t n);
