// Fuzzes the reading of a dropped URI list. Any text gives a local absolute
// path without a NUL, or nothing. And a list written from the input (a path
// of any bytes, escaped where it must be and where the input says, under this
// host, localhost or another, after a comment and a web address) gives back
// exactly that path, or nothing for another host.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/file_uri.h"

namespace {

void Fail(std::string_view list, const std::optional<std::string> &got, const char *promise)
{
    std::fprintf(stderr, "%s broken by \"%.*s\": got %s\n", promise, (int)list.size(), list.data(),
                 got ? got->c_str() : "nothing");
    std::abort();
}

void AnyText(std::string_view text)
{
    std::optional<std::string> path = FirstLocalFile(text);
    if (path && (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos))
        Fail(text, path, "a local absolute path without a NUL, or nothing");
}

// data[0] chooses the host and the line ending; then each byte of the path
// comes with a byte that says whether to escape it and in which case.
void WrittenList(const uint8_t *data, size_t size)
{
    const char *hosts[] = {"", "localhost", "elsewhere.invalid"};
    const char *host = hosts[data[0] % 3];
    const char *end = data[0] & 4 ? "\r\n" : "\n";
    std::string path = "/", uri = std::string("file://") + host + "/";
    for (size_t at = 1; at + 1 < size; at += 2) {
        unsigned char byte = data[at], how = data[at + 1];
        if (byte == 0)
            continue; // no path holds a NUL
        path += (char)byte;
        bool must = byte == '%' || byte == '\r' || byte == '\n';
        if (must || (how & 1)) {
            char escape[4];
            std::snprintf(escape, sizeof escape, how & 2 ? "%%%02x" : "%%%02X", byte);
            uri += escape;
        } else {
            uri += (char)byte;
        }
    }
    std::string list = std::string("# dropped\r\nhttps://example.org/a.wav") + end + uri + end;
    std::optional<std::string> got = FirstLocalFile(list);
    std::optional<std::string> expected = data[0] % 3 == 2 ? std::nullopt : std::optional<std::string>(path);
    if (got != expected)
        Fail(list, got, "the path written, or nothing for another host");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 8 && size > 1)
        WrittenList(data + 1, size - 1);
    else
        AnyText(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1));
    return 0;
}
