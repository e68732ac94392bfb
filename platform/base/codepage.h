// The ANSI code page of the Linux platform: UTF-8, the desktop's own, so that
// ANSI text is what the desktop's file names and input are. Bytes that are
// not UTF-8 (an old Latin-1 file name, say) still pass through UTF-16 and
// back unchanged: each becomes the lone surrogate U+DC80..U+DCFF of its value
// (as Python's surrogateescape does), and only a display shows U+FFFD instead.
#ifndef SOLVANE_PLATFORM_CODEPAGE_H
#define SOLVANE_PLATFORM_CODEPAGE_H

#include <optional>
#include <string>
#include <string_view>

std::u16string AnsiToUtf16(std::string_view ansi);
// Nothing when the text holds a lone surrogate that stands for no byte.
std::optional<std::string> Utf16ToAnsi(std::u16string_view utf16);

// For display: valid UTF-8, with U+FFFD for each byte that is not.
std::string AnsiToDisplay(std::string_view ansi);

#endif
