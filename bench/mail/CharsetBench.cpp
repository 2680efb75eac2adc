// The display conversion against the C library's own command-line converter
// on the same bytes: a 10 MB ISO-8859-1 body and a 10 MB Shift_JIS body made
// UTF-8. The program's side is fed line by line through DisplayTextSink, as
// a message body reaches a window; the converter gets the whole file, its
// best case, and its time includes starting it.
//
//   charset_bench [MB = 10] [runs = 7]

#include <iconv.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "base/FileStream.h"
#include "bench/BenchSupport.h"
#include "mail/DisplayText.h"

namespace {

// Accepts everything, counts the bytes.
class CountingSink : public LineStream {
public:
    bool read(void*, size_t, size_t& count, bool) override { count = 0; return true; }
    bool write(const void*, size_t length, size_t& count) override { count = length; bytes += length; return true; }
    bool atEnd() override { return true; }
    size_t bytes = 0;
};

// Italian prose in ISO-8859-1, lines of about 72 characters.
std::string latinBody(size_t size) {
    const std::string words[] = {"citt\xE0", "perch\xE9", "pi\xF9", "caff\xE8", "gi\xE0", "l'universit\xE0", "della",
                                 "e", "una", "lettera", "per", "il", "gioved\xEC", "societ\xE0", "qualit\xE0", "sar\xE0"};
    std::string text;
    size_t line = 0;
    for (size_t i = 0; text.size() < size; ++i) {
        const std::string& w = words[(i * 7 + i / 3) % 16];
        text += w;
        line += w.size() + 1;
        if (line > 72) {
            text += "\r\n";
            line = 0;
        } else {
            text += ' ';
        }
    }
    return text;
}

// Japanese text (hiragana, katakana and common kanji) converted to Shift_JIS.
std::string shiftJisBody(size_t size) {
    std::string utf8;
    const char* const pieces[] = {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE3\x81\xAE", "\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB",
                                  "\xE3\x82\x92", "\xE9\x80\x81\xE3\x82\x8B", "\xE3\x80\x82", "\xE4\xBB\x8A\xE6\x97\xA5",
                                  "\xE3\x81\xAF", "abc 123 "};
    size_t line = 0;
    for (size_t i = 0; utf8.size() < size * 3 / 2; ++i) {
        std::string p = pieces[(i * 5 + i / 7) % 9];
        utf8 += p;
        line += p.size();
        if (line > 100) {
            utf8 += "\r\n";
            line = 0;
        }
    }
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string out(utf8.size() + 16, '\0');
    char* in = utf8.data();
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(static_cast<size_t>(o - out.data()));
    if (out.size() > size) out.resize(out.rfind("\r\n", size) + 2);
    return out;
}

void compare(const char* label, const std::string& body, const char* charset, const char* converterName, int runs,
             const bench::WorkDirectory& dir) {
    double mb = static_cast<double>(body.size()) / (1024.0 * 1024.0);
    std::string path = dir / (std::string(label) + ".txt");
    writeFileAtomically(path, body);
    size_t shown = 0;
    bench::Spread ours = bench::timeRuns(runs, [&] {
        CountingSink counter;
        DisplayTextSink sink(counter, charset);
        size_t n = 0;
        for (size_t at = 0; at < body.size();) {
            size_t end = body.find("\r\n", at);
            end = end == std::string::npos ? body.size() : end + 2;
            sink.write(body.data() + at, end - at, n);
            at = end;
        }
        sink.finish();
        shown = counter.bytes;
    });
    int status = 0;
    bench::Spread theirs = bench::timeRuns(runs, [&] {
        status = bench::runProgram({"iconv", "-f", converterName, "-t", "UTF-8", path});
    });
    std::printf("%s body, %.1f MB -> %zu bytes of UTF-8\n", label, mb, shown);
    std::printf("  display conversion   %s\n", bench::throughput(mb, ours).c_str());
    std::printf("  iconv -f %-11s %s%s\n", converterName, bench::throughput(mb, theirs).c_str(),
                status == 0 ? "" : "  (iconv failed)");
    std::printf("  median time ratio program/iconv: %.2f\n\n", ours.median / theirs.median);
}

}  // namespace

int main(int argc, char** argv) {
    size_t mb = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 10;
    int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    bench::WorkDirectory dir("kesto-charset-bench");
    if (!dir.ok()) return 1;
    std::printf("runs per figure: %d\n\n", runs);
    compare("ISO-8859-1", latinBody(mb << 20), "iso-8859-1", "ISO-8859-1", runs, dir);
    compare("Shift_JIS", shiftJisBody(mb << 20), "shift_jis", "CP932", runs, dir);
    return 0;
}
