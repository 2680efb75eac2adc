// The address-book loader on arbitrary bytes; what loads saves and loads again
// to the same contacts.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "config/AddressBook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch scratch("kesto-addressbook-fuzz");
    std::string path = scratch.file("Kesto.dir");
    FuzzScratch::put(path, data, size);

    AddressBook book;
    // A false result from load does not end the run: a damaged file still leaves the contacts
    // before the damage, so count() decides whether there is something to save and compare.
    book.load(path);
    // The save goes over the fuzz input at the same path, so the second load reads just what the
    // book wrote.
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
