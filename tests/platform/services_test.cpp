// Code page conversion, COM, and the open-file dialog's record handling.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "base/codepage.h"
#include "base/file_uri.h"
#include "com/class_table.h"
#include "failing_com.h"
#include "panel_fixture.h"

namespace {

// Each row is checked three ways. The ANSI bytes read as UTF-8 give the wide text, and that wide
// text written back gives exactly the same bytes. The display form puts U+FFFD in place of each
// byte that is no part of valid UTF-8. A byte that fails to decode comes through as U+DC00 plus
// the byte: 0xE9 in "caf\xe9" becomes 0xDCE9, and that is what lets Utf16ToAnsi restore it.
TEST(CodePage, AnsiIsUtf8AndOtherBytesComeBackUnchanged)
{
    const struct {
        const char *ansi;
        std::u16string wide;
        const char *shown;
    } rows[] = {
        {"abc", u"abc", "abc"},
        {"Björk café", u"Björk café", "Björk café"},
        {"Ελληνικά Кириллица 한국어 简体中文", u"Ελληνικά Кириллица 한국어 简体中文", "Ελληνικά Кириллица 한국어 简体中文"},
        {"ｿｰｽ 🎵", u"ｿｰｽ 🎵", "ｿｰｽ 🎵"},
        // Not UTF-8: a Latin-1 byte, a cut sequence, an overlong slash, an
        // encoded surrogate, a value past U+10FFFF.
        {"caf\xe9", u"caf\xdce9", "caf\uFFFD"},
        {"a\xe3\x82", u"a\xdce3\xdc82", "a\uFFFD\uFFFD"},
        {"\xc0\xaf", u"\xdcc0\xdcaf", "\uFFFD\uFFFD"},
        {"\xed\xa0\x80", u"\xdced\xdca0\xdc80", "\uFFFD\uFFFD\uFFFD"},
        {"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        // A lead byte from F8 on starts no sequence, whatever follows it: a
        // Latin-1 "ù“…”" and the fuzzer's find.
        {"\xf9\x93\x85\x94", u"\xdcf9\xdc93\xdc85\xdc94", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xfb\x96\x96\x96", u"\xdcfb\xdc96\xdc96\xdc96", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xff\xbf\xbf\xbf", u"\xdcff\xdcbf\xdcbf\xdcbf", "\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto &row : rows) {
        // The trace names the row's bytes in any failure, since the loop itself gives no clue
        // which row failed.
        SCOPED_TRACE(row.ansi);
        EXPECT_EQ(AnsiToUtf16(row.ansi), row.wide);
        EXPECT_EQ(Utf16ToAnsi(row.wide), std::optional<std::string>(row.ansi)) << "back unchanged";
        EXPECT_EQ(AnsiToDisplay(row.ansi), row.shown);
    }
    // Utf16ToAnsi fails rather than guess. An unpaired high surrogate stands for no byte. U+DC41
    // would stand for 0x41, an ASCII byte that always decodes as itself, so no decoding could have
    // produced it.
    EXPECT_EQ(Utf16ToAnsi(u"a\xd800" u"b"), std::nullopt) << "a lone surrogate that stands for no byte";
    EXPECT_EQ(Utf16ToAnsi(u"\xdc41"), std::nullopt) << "escapes are for bytes that are not ASCII";
}

// FirstLocalFile skips comment lines and URIs of other schemes, and matches the scheme without
// regard to case. The host must be empty or localhost, and percent escapes become raw bytes. A bad
// escape, an escaped or literal NUL, or a list with no local file gives nullopt.
TEST(FileUri, TheFirstLocalFileOfAUriList)
{
    // Rows are string_views so that the NUL row can carry its explicit length of 19. Built from
    // the literal alone, it would stop at the NUL.
    const std::pair<std::string_view, std::optional<std::string>> rows[] = {
        {"file:///home/me/Bj%C3%B6rk%20caf%C3%A9.wav\r\n", "/home/me/Björk café.wav"},
        {"file://localhost/tmp/a.wav", "/tmp/a.wav"},
        {"FILE:///tmp/a.wav\n", "/tmp/a.wav"},
        {"# a comment\r\nfile:///tmp/first.wav\r\nfile:///tmp/second.wav\r\n", "/tmp/first.wav"},
        {"https://example.org/a.wav\r\nfile:///tmp/local.wav\r\n", "/tmp/local.wav"},
        {"file:///tmp/caf%E9.wav", "/tmp/caf\xe9.wav"}, // an old Latin-1 name keeps its bytes
        {"file://elsewhere.example/tmp/a.wav", std::nullopt},
        {"https://example.org/a.wav", std::nullopt},
        {"just some text", std::nullopt},
        {"/tmp/a.wav", std::nullopt},
        {"file:///tmp/bad%zz.wav", std::nullopt},
        {"file:///tmp/nul%00.wav", std::nullopt},
        {std::string_view("file:///tmp/nul\0.wav", 19), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[list, path] : rows)
        EXPECT_EQ(FirstLocalFile(list), path) << list;
}

// With CP_ACP the input is read as UTF-8. "ソ🎵" is one UTF-16 unit for the katakana and a surrogate
// pair for the note, so three units. With length -1 the terminator is counted too, giving 4.
TEST(CodePage, MultiByteToWideCharTakesAnsi)
{
    WCHAR wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ソ🎵", -1, wide, 8), 4);
    EXPECT_EQ(std::u16string(wide, 3), u"ソ🎵");
    EXPECT_EQ(wide[3], 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0) << "no room for the terminator";
    // A null buffer with size 0 asks for the count needed, terminator included, which is 4 for
    // "abc".
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4) << "the size asked for";
}

// An arbitrary class id, registered and unregistered in the in-process table by the COM test.
const CLSID testClass = {0x1234, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};

// A factory that never yields an object. Its E_NOINTERFACE coming back from CoCreateInstance shows
// that creation reached the registered function.
HRESULT CreateNothing(REFIID, void **object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

TEST(Com, StartsOncePerThreadAndCreatesFromItsTable)
{
    // The pointer starts non-null, pointing at itself, so the check after the first failure proves
    // CoCreateInstance cleared it.
    void *object = &object;
    EXPECT_EQ(CoCreateInstance(testClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr) << "failures leave the pointer null";
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A second start on the same thread gives S_FALSE, and each successful call needs its own
    // CoUninitialize, hence the two calls below.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoCreateInstance(testClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    RegisterInProcClass(testClass, CreateNothing);
    EXPECT_EQ(CoCreateInstance(testClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), E_NOINTERFACE);
    // Passing any outer unknown asks for aggregation, which is refused even for a registered
    // class.
    EXPECT_EQ(CoCreateInstance(testClass, (IUnknown *)&object, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    UnregisterInProcClass(testClass);
    std::thread other([] { EXPECT_EQ(CoInitialize(nullptr), S_OK) << "each thread starts its own"; });
    other.join();
    CoUninitialize();
    CoUninitialize();
    // The wrapper reports the armed failure once and clears it, so the next call goes through to
    // the real CoInitialize and succeeds.
    FailNextCoInitialize(E_UNEXPECTED);
    EXPECT_EQ(CoInitialize(nullptr), E_UNEXPECTED);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

// Each test gets a fresh temporary folder, removed in TearDown, and a record prepared as a caller
// would. The record selects the second filter, "All", by its 1-based index 2.
class OpenFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetView(&view);
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/solvane-open-XXXXXX";
        folder = mkdtemp(pattern);
        // Zeroed so that every field not set here reads 0 or null.
        std::memset(&record, 0, sizeof record);
        record.lStructSize = sizeof record;
        // Pairs of description and pattern, each ended by a NUL, with the whole list ended by an
        // extra NUL.
        record.lpstrFilter = "Sound\0*.WAV\0All\0*.*\0";
        record.nFilterIndex = 2;
        record.lpstrFile = file;
        record.nMaxFile = sizeof file;
        record.lpstrFileTitle = title;
        record.nMaxFileTitle = sizeof title;
        record.Flags = OFN_FILEMUSTEXIST;
    }
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }
    std::string Make(const std::string &name)
    {
        std::string path = folder + "/" + name;
        // The temporary stream closes at the end of the statement, so the one-byte file exists
        // before Make returns.
        std::ofstream(path) << "x";
        return path;
    }
    // The user picks these paths in turn, then cancels.
    void Picks(std::vector<std::string> paths)
    {
        // The lambda keeps its own copy of the paths and its own index. Each call returns the next
        // path with filter 1, then nullopt once they run out.
        view.chooseFile = [paths, i = size_t(0)](HWND) mutable -> std::optional<ChosenFile> {
            if (i == paths.size())
                return std::nullopt;
            return ChosenFile{paths[i++], 1};
        };
    }

    TestView view;
    std::string folder;
    OPENFILENAMEA record;
    char file[MAX_PATH];
    char title[256];
};

TEST_F(OpenFileTest, HandsBackTheAnsiPathAndTitle)
{
    std::string path = Make("再生.wav");
    Picks({path});
    ASSERT_TRUE(GetOpenFileNameA(&record));
    EXPECT_EQ(std::string(file), path);
    EXPECT_STREQ(title, "再生.wav");
    // The offset of the name within file: the folder's length plus one for the slash.
    EXPECT_EQ(record.nFileOffset, folder.size() + 1);
    // The record keeps the 1-based index 2, while the request to the view carries the 0-based 1,
    // whose patterns are "*.*".
    EXPECT_EQ(record.nFilterIndex, 2u);
    ASSERT_EQ(view.fileRequests.size(), 1u);
    EXPECT_EQ(view.fileRequests[0].filter, 1);
    EXPECT_EQ(view.fileRequests[0].filters[1].patterns, std::vector<std::string>{"*.*"});
}

// The missing path brings a message box and a second request to the view. The Latin-1 name comes
// back as its raw bytes, unconverted.
TEST_F(OpenFileTest, RefusesAMissingFileAndAsksAgain)
{
    std::string latin1 = Make("caf\xe9.wav"); // an old name whose bytes are not UTF-8
    Picks({folder + "/missing.wav", latin1});
    ASSERT_TRUE(GetOpenFileNameA(&record));
    EXPECT_EQ(std::string(file), latin1) << "the name's own bytes";
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_NE(view.boxes[0].text.find("does not exist"), std::string::npos);
    EXPECT_EQ(view.fileRequests.size(), 2u);
}

TEST_F(OpenFileTest, CancelAndTooLongPathsReturnZero)
{
    // The buffer is filled beforehand to show that a cancel leaves the caller's text as it was.
    std::strcpy(file, "unchanged");
    Picks({});
    EXPECT_FALSE(GetOpenFileNameA(&record));
    EXPECT_STREQ(file, "unchanged");

    // Paths of 259 and 260 bytes in UTF-8: the longest that fits, and one
    // more, which is refused rather than handed back cut.
    std::string deep = folder + "/" + std::string(200, 'd');
    mkdir(deep.c_str(), 0700);
    // The name after deep adds one slash, the f's, two bytes for é and four for ".wav", so
    // subtracting 7 sizes the f's to make totals of exactly 259 and 260. MAX_PATH holds 259 bytes
    // plus the NUL.
    std::string fits = deep + "/" + std::string(259 - deep.size() - 7, 'f') + "é.wav";
    std::string over = deep + "/" + std::string(260 - deep.size() - 7, 'f') + "é.wav";
    ASSERT_EQ(fits.size(), 259u);
    ASSERT_EQ(over.size(), 260u);
    std::ofstream(fits) << "x";
    std::ofstream(over) << "x";
    Picks({over});
    EXPECT_FALSE(GetOpenFileNameA(&record));
    EXPECT_NE(view.boxes.back().text.find("too long"), std::string::npos);
    EXPECT_STREQ(file, "unchanged");
    Picks({fits});
    EXPECT_TRUE(GetOpenFileNameA(&record));
    EXPECT_EQ(std::string(file), fits);
}

} // namespace
