/*
 * Converts between the platform's ANSI text, which is UTF-8 bytes, and UTF-16, and turns ANSI text
 * into text that can be displayed. DecodeAt reads one UTF-8 sequence and is shared by all three
 * conversions. AnsiToUtf16 turns each byte DecodeAt rejects into ESCAPED_BYTE plus that byte, and
 * Utf16ToAnsi turns such units back into the same byte, so any byte string survives the round
 * trip. AnsiToDisplay keeps valid sequences and puts REPLACEMENT for each rejected byte, and
 * MultiByteToWideChar offers AnsiToUtf16 through the Windows call.
 */
#include "base/codepage.h"

#include <cstring>

#include "win32/base.h"

namespace {

const char32_t ESCAPED_BYTE = 0xDC00; // plus the byte, for bytes that are not UTF-8
const char *const REPLACEMENT = "\xEF\xBF\xBD";

// The code point of the UTF-8 sequence at text[at] and its length; nothing
// for a byte that starts no valid sequence (overlong forms, encoded
// surrogates and values past U+10FFFF are not valid).
std::optional<std::pair<char32_t, size_t>> DecodeAt(std::string_view text, size_t at)
{
    unsigned char lead = (unsigned char)text[at];
    if (lead < 0x80)
        return std::pair<char32_t, size_t>{lead, 1};
    // F8 to FF lead no sequence: the mask below would drop their high bits
    // and read them as the F0 to F4 they are not.
    size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size())
        return std::nullopt;
    // The lead byte keeps 7 - length payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For C3 A9, point starts at 0x03 and becomes 0x03 << 6 | 0x29 = 0xE9.
    char32_t point = lead & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        unsigned char next = (unsigned char)text[at + i];
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        point = point << 6 | (next & 0x3F);
    }
    // Indexed by length, this holds the smallest code point that needs that many bytes, so C0 80
    // (zero written in two bytes) is rejected as overlong.
    static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return std::nullopt;
    return std::pair<char32_t, size_t>{point, length};
}

void AppendUtf8(std::string &out, char32_t point)
{
    if (point < 0x80) {
        out += (char)point;
    } else if (point < 0x800) {
        out += (char)(0xC0 | point >> 6);
        out += (char)(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += (char)(0xE0 | point >> 12);
        out += (char)(0x80 | (point >> 6 & 0x3F));
        out += (char)(0x80 | (point & 0x3F));
    } else {
        out += (char)(0xF0 | point >> 18);
        out += (char)(0x80 | (point >> 12 & 0x3F));
        out += (char)(0x80 | (point >> 6 & 0x3F));
        out += (char)(0x80 | (point & 0x3F));
    }
}

} // namespace

std::u16string AnsiToUtf16(std::string_view ansi)
{
    std::u16string out;
    out.reserve(ansi.size());
    for (size_t at = 0; at < ansi.size();) {
        std::optional<std::pair<char32_t, size_t>> decoded = DecodeAt(ansi, at);
        if (!decoded) {
            // A rejected byte is always 0x80 or above, since every byte below that decodes, so
            // escapes fall in DC80..DCFF; decoding resumes at the very next byte.
            out += (char16_t)(ESCAPED_BYTE + (unsigned char)ansi[at++]);
            continue;
        }
        auto [point, length] = *decoded;
        if (point >= 0x10000) {
            // A surrogate pair, for U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF =
            // 0x200 gives DE00.
            out += (char16_t)(0xD800 + ((point - 0x10000) >> 10));
            out += (char16_t)(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            out += (char16_t)point;
        }
        at += length;
    }
    return out;
}

std::optional<std::string> Utf16ToAnsi(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t at = 0; at < utf16.size(); at++) {
        char32_t unit = utf16[at];
        bool high = unit >= 0xD800 && unit <= 0xDBFF;
        // A valid pair is tested first, so a low unit in DC80..DCFF right after a high one is half
        // of a character, not an escaped byte. AnsiToUtf16 only writes a high surrogate directly
        // before its low one, so this keeps the round trip exact.
        if (high && at + 1 < utf16.size() && utf16[at + 1] >= 0xDC00 && utf16[at + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[++at] - 0xDC00));
        } else if (unit >= ESCAPED_BYTE + 0x80 && unit <= ESCAPED_BYTE + 0xFF) {
            out += (char)(unit - ESCAPED_BYTE);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string AnsiToDisplay(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (size_t at = 0; at < ansi.size();) {
        std::optional<std::pair<char32_t, size_t>> decoded = DecodeAt(ansi, at);
        size_t length = decoded ? decoded->second : 1;
        if (decoded)
            out.append(ansi.substr(at, length));
        else
            out += REPLACEMENT;
        at += length;
    }
    return out;
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR dest,
                               int destLength)
{
    (void)flags;
    // Only CP_ACP is converted and the flags are ignored; another page, a null or empty source, or
    // a negative destLength gives 0.
    if (codePage != CP_ACP || source == nullptr || sourceLength == 0 || destLength < 0)
        return 0;
    // A negative sourceLength means the source is NUL-terminated: the NUL is converted and counted
    // in the result too.
    size_t length = sourceLength < 0 ? std::strlen(source) + 1 : (size_t)sourceLength;
    std::u16string wide = AnsiToUtf16(std::string_view(source, length));
    // A destLength of 0 only asks how many UTF-16 units are needed; a buffer too small for all of
    // them gets nothing, and the call returns 0.
    if (destLength == 0)
        return (int)wide.size();
    if (dest == nullptr || wide.size() > (size_t)destLength)
        return 0;
    std::memcpy(dest, wide.data(), wide.size() * sizeof(WCHAR));
    return (int)wide.size();
}
