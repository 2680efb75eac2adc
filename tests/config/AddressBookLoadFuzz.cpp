// The address-book loader on arbitrary bytes; what loads saves and loads again
// to the same contacts.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/AddressBook.h"

namespace {

const std::string& workDirectory() {
    static std::string dir = [] {
        char pattern[] = "/tmp/kesto-addressbook-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) abort();
        return std::string(made);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = workDirectory() + "/Kesto.dir";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);

    AddressBook book;
    book.load(path);
    if (book.count() == 0 || !book.save(path)) return 0;
    AddressBook again;
    if (!again.load(path) || again.count() != book.count()) abort();
    for (int32_t i = 0; i < book.count(); ++i) {
        const Contact* a = book.contact(i);
        const Contact* b = again.contact(i);
        if (!(a->alias == b->alias && a->name == b->name && a->computer == b->computer && a->email == b->email))
            abort();
    }
    return 0;
}
