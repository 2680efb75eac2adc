/*
 * Turns a configuration into the bytes of Kesto.cfg and puts them in place on disk. A small writer
 * class appends each record to a shared buffer, while the encoding function sets the order of the
 * sections and adds the plain options itself. The format has no field tags, so each put must
 * match, in type and position, what the loader reads for the current version. Nothing reaches the
 * disk until the whole buffer has been built without error.
 */
#include "config/ConfigurationWriter.h"

#include <cstring>

#include "base/FileStream.h"
#include "config/ConfigurationFormat.h"
#include "config/PasswordScrambler.h"
#include "config/RecordBuffer.h"
#include "config/SaveTarget.h"

using namespace ConfigurationFormat;

namespace {

class Writer {
public:
    // The buffer is held by reference, so it must outlive the writer, and direct puts by the
    // caller interleave with the writer's in call order.
    Writer(RecordBuffer& out, uint32_t key) : out_(out), key_(key) {}

    // The loader unscrambles with the configuration's own key, so the key given here must be that
    // same one.
    void password(const String& clear) { out_.putString(scramblePassword(clear, key_).view()); }
    template <class T>
    void nameOf(const T* item, String T::*key) { out_.putString(item ? (item->*key).view() : std::string_view()); }

    void server(const ServerSettings& s) {
        out_.putBool(s.active);
        out_.putString(s.host.view());
        out_.putInt(s.port);
        // The login fields are written even when unused, because the loader expects them in every
        // file from version 7 on.
        out_.putBool(s.authenticate);
        out_.putString(s.user.view());
        password(s.password);
    }

    void provider(const Provider& p) {
        out_.putString(p.tag.view());
        out_.putString(p.name.view());
        server(p.pop3);
        server(p.smtp);
        server(p.nntp);
    }

    void mailbox(const Mailbox& m) {
        out_.putString(m.kind.view());
        out_.putString(m.name.view());
        nameOf(m.provider, &Provider::name);
        out_.putInt(m.checkInterval);
        out_.putString(m.user.view());
        password(m.password);
        out_.putInt(m.lastTotal);
        out_.putInt(m.newCount());
        out_.putBool(m.includeInUpdateAll);
        out_.putBool(m.active);
        out_.putBool(m.downloadToFolder);
        out_.putBool(m.deleteFromServer);
        out_.putString(m.destinationFolder.view());
        out_.putBool(m.receivesDownloads);
        out_.putInt(m.maxMessageSize);
    }

    void signature(const Signature& s) {
        out_.putString(s.alias.view());
        out_.putString(s.fullName.view());
        out_.putString(s.email.view());
        out_.putBool(s.autoSignature);
        out_.putString(s.text.view());
    }

    void placement(const WindowPlacement& w) {
        // The length member is not stored, as the loader fills it in itself. The rectangle goes
        // out as bottom, left, right, top, and the casts give the braced list a single element
        // type.
        for (int32_t v : {static_cast<int32_t>(w.flags), w.ptMaxPosition.x, w.ptMaxPosition.y, w.ptMinPosition.x,
                          w.ptMinPosition.y, w.rcNormalPosition.bottom, w.rcNormalPosition.left,
                          w.rcNormalPosition.right, w.rcNormalPosition.top, static_cast<int32_t>(w.showCmd)})
            out_.putInt(v);
    }

    // The LOGFONTA members in the alphabetical order of their names.
    void font(const LogFont& f) {
        out_.putByte(f.lfCharSet);
        out_.putByte(f.lfClipPrecision);
        out_.putInt(f.lfEscapement);
        // The bound stops the scan at 31 characters even if no terminator is found, and the loader
        // rejects a longer face name.
        out_.putString(std::string_view(f.lfFaceName, strnlen(f.lfFaceName, kFaceNameMax)));
        out_.putInt(f.lfHeight);
        out_.putByte(f.lfItalic);
        out_.putInt(f.lfOrientation);
        out_.putByte(f.lfOutPrecision);
        out_.putByte(f.lfPitchAndFamily);
        out_.putByte(f.lfQuality);
        out_.putByte(f.lfStrikeOut);
        out_.putByte(f.lfUnderline);
        out_.putInt(f.lfWeight);
        out_.putInt(f.lfWidth);
    }

private:
    RecordBuffer& out_;
    uint32_t key_;
};

}  // namespace

bool encodeConfiguration(const Configuration& c, std::string& bytes) {
    RecordBuffer out;
    Writer w(out, c.scrambleKey);
    out.putString(kMagic);
    // The version is stored as decimal text, "21", not as an integer; the loader parses its
    // leading digits.
    out.putString(String::fromInt(kVersion).view());
    // Providers come before mailboxes because the loader resolves a mailbox's provider name as
    // soon as it reads that mailbox.
    out.putInt(c.providerCount());
    for (int32_t i = 0; i < c.providerCount(); ++i) w.provider(*c.provider(i));
    out.putInt(c.mailboxCount());
    for (int32_t i = 0; i < c.mailboxCount(); ++i) w.mailbox(*c.mailbox(i));
    out.putInt(c.signatureCount());
    for (int32_t i = 0; i < c.signatureCount(); ++i) w.signature(*c.signature(i));
    // The references follow all three lists, since the loader looks their names up in lists it has
    // already filled.
    w.nameOf(c.defaultMailSignature, &Signature::alias);
    w.nameOf(c.defaultNewsSignature, &Signature::alias);
    w.nameOf(c.defaultMailProvider, &Provider::name);
    w.nameOf(c.defaultNewsProvider, &Provider::name);
    // The order is fixed: main, sent, outbox, trash. The loader expects a further folder name
    // before trash for version 16 alone, so none is written here.
    for (const Mailbox* folder : {c.mainFolder, c.sentFolder, c.outboxFolder, c.trashFolder})
        w.nameOf(folder, &Mailbox::name);
    out.putBool(c.chat.enabled);
    out.putInt(c.chat.receivePort);
    out.putInt(c.chat.sendPort);
    out.putInt(c.mailBeeps);
    out.putInt(c.newsBeeps);
    out.putInt(c.chatBeeps);
    out.putBool(c.runOnMail);
    out.putString(c.mailRunFile.view());
    out.putBool(c.runOnNews);
    out.putString(c.newsRunFile.view());
    out.putBool(c.runOnChat);
    out.putString(c.chatRunFile.view());
    w.placement(c.windowPlacement);
    out.putBool(c.updateAllAtStart);
    out.putBool(c.customFont);
    // The font record is written even when customFont is false, since the loader reads it whatever
    // the flag says.
    w.font(c.font);
    if (!out.ok()) return false;
    // The caller's string is assigned only after success, so a failed encoding leaves it
    // unchanged.
    bytes = out.bytes();
    return true;
}

// The whole file is built first and then put in place in one rename, so an
// interrupted or failed save leaves the previous file as it was. Owner-only,
// since it holds the users' passwords.
bool Configuration::writeConfiguration(const String& path) {
    // Held through both encoding and writing, so two saves of the same configuration cannot
    // overlap.
    LockHolder hold(lock);
    loadedVersion = kVersion;
    std::string bytes;
    if (!encodeConfiguration(*this, bytes)) return false;
    return writeFileAtomically(saveTarget(path), bytes, kPermissions);
}
