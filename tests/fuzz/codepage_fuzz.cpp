// Fuzzes the ANSI code page against its promises, with GLib's UTF-8 reading
// as the reference: any bytes come back from UTF-16 unchanged; the display
// gets valid UTF-8, the bytes themselves where they are valid; the UTF-16
// the system gets is GLib's for valid text, and otherwise holds a lone
// surrogate only where it stands for a byte that is not UTF-8.
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/codepage.h"

namespace {

void Fail(std::string_view bytes, const char *promise)
{
    std::fprintf(stderr, "%s broken by", promise);
    for (unsigned char byte : bytes)
        std::fprintf(stderr, " %02X", byte);
    std::fprintf(stderr, "\n");
    std::abort();
}

bool IsValidUtf8(std::string_view text)
{
    // GLib takes a NUL for the end; a NUL is valid UTF-8 on its own.
    for (size_t at = 0; at <= text.size();) {
        size_t nul = text.find('\0', at);
        std::string_view part = text.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at);
        if (!g_utf8_validate_len(part.data(), part.size(), nullptr))
            return false;
        if (nul == std::string_view::npos)
            return true;
        at = nul + 1;
    }
    return true;
}

// Every surrogate is one of a pair, or the escape of a byte from 80 to FF.
bool SurrogatesArePairsOrEscapes(const std::u16string &wide)
{
    for (size_t at = 0; at < wide.size(); at++) {
        char16_t unit = wide[at];
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 &&
            wide[at + 1] <= 0xDFFF)
            at++;
        else if (unit >= 0xD800 && unit <= 0xDFFF && !(unit >= 0xDC80 && unit <= 0xDCFF))
            return false;
    }
    return true;
}

std::u16string GlibUtf16(std::string_view text)
{
    std::u16string wide;
    for (size_t at = 0; at <= text.size();) {
        size_t nul = text.find('\0', at);
        std::string_view part = text.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at);
        glong written = 0;
        gunichar2 *converted = g_utf8_to_utf16(part.data(), (glong)part.size(), nullptr, &written, nullptr);
        wide.append(reinterpret_cast<const char16_t *>(converted), (size_t)written);
        g_free(converted);
        if (nul == std::string_view::npos)
            break;
        wide += u'\0';
        at = nul + 1;
    }
    return wide;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::u16string wide = AnsiToUtf16(bytes);
    if (Utf16ToAnsi(wide) != std::optional<std::string>(bytes))
        Fail(bytes, "the round trip through UTF-16");
    if (!SurrogatesArePairsOrEscapes(wide))
        Fail(bytes, "surrogates only in pairs or for bytes");
    std::string shown = AnsiToDisplay(bytes);
    if (!IsValidUtf8(shown))
        Fail(bytes, "valid UTF-8 for the display");
    if (IsValidUtf8(bytes)) {
        if (shown != bytes)
            Fail(bytes, "valid text shown as it is");
        if (wide != GlibUtf16(bytes))
            Fail(bytes, "GLib's UTF-16 for valid text");
    }
    return 0;
}
