// Loading Kesto.cfg: every version the program ever wrote, upgraded on the way.
// A damaged or hostile file never crashes the loader and never makes it
// allocate more than the file can back: records are read one at a time and
// every string is at most 65535 bytes.

#include <cerrno>

#include "base/FileStream.h"
#include "base/MessageBox.h"
#include "config/Configuration.h"
#include "config/ConfigurationFormat.h"
#include "config/FileCopy.h"
#include "config/PasswordScrambler.h"

using namespace ConfigurationFormat;

namespace {

// The leading decimal digits of the version text ("1.1" gives 1), saturated
// well above any known version.
int32_t versionNumber(const String& text) {
    int64_t value = 0;
    for (char c : text.str()) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 1000000) return 1000000;
    }
    return static_cast<int32_t>(value);
}

class Reader {
public:
    Reader(FileStream& file, Configuration& config, int32_t version)
        : file_(file), config_(config), version_(version) {}

    bool has(int32_t since) const { return version_ >= since; }

    bool integer(int32_t& value) { return file_.readInt(value); }
    bool flag(bool& value) { return file_.readBool(value); }
    // Texts end at their first zero byte, as they always did in memory.
    bool text(String& value) { return file_.readText(value); }
    bool password(String& value) {
        if (!text(value)) return false;
        value = unscramblePassword(value, config_.scrambleKey);
        return true;
    }
    bool count(int32_t& value) { return integer(value) && value >= 0; }

    bool providerRef(Provider*& ref) {
        String name;
        if (!text(name)) return false;
        ref = name.isEmpty() ? nullptr : config_.findProvider(name.view());
        return true;
    }
    bool signatureRef(Signature*& ref) {
        String alias;
        if (!text(alias)) return false;
        ref = alias.isEmpty() ? nullptr : config_.findSignature(alias.view());
        return true;
    }
    bool mailboxRef(Mailbox*& ref) {
        String name;
        if (!text(name)) return false;
        ref = name.isEmpty() ? nullptr : config_.findMailbox(name.view());
        return true;
    }

    bool server(ServerSettings& s) {
        if (!flag(s.active) || !text(s.host) || !integer(s.port)) return false;
        if (!has(kServerLoginFrom)) return true;
        return flag(s.authenticate) && text(s.user) && password(s.password);
    }

    bool provider(Provider& p) {
        return text(p.tag) && text(p.name) && server(p.pop3) && server(p.smtp) && server(p.nntp);
    }

    bool mailbox(Mailbox& m) {
        if (!text(m.kind) || !text(m.name) || !providerRef(m.provider) || !integer(m.checkInterval) ||
            !text(m.user) || !password(m.password))
            return false;
        m.lastTotal = Mailbox::kNoCheckYet;
        m.setNewCount(0);
        if (has(kMailboxCountsFrom)) {
            int32_t fresh;
            if (!integer(m.lastTotal) || !integer(fresh)) return false;
            m.setNewCount(fresh);
        }
        m.includeInUpdateAll = !m.isFolder();
        m.active = true;
        if (has(kMailboxFlagsFrom) && (!flag(m.includeInUpdateAll) || !flag(m.active))) return false;
        m.downloadToFolder = false;
        if (has(kDownloadToFolderFrom) && !flag(m.downloadToFolder)) return false;
        m.deleteFromServer = m.isPop();
        m.destinationFolder.clear();
        m.receivesDownloads = false;
        if (has(kDestinationFrom) &&
            (!flag(m.deleteFromServer) || !text(m.destinationFolder) || !flag(m.receivesDownloads)))
            return false;
        m.maxMessageSize = m.isPop() ? Mailbox::kOldPopMaxMessageSize : 0;
        if (has(kMaxMessageSizeFrom) && !integer(m.maxMessageSize)) return false;
        return true;
    }

    bool signature(Signature& s) {
        if (!text(s.alias) || !text(s.fullName) || !text(s.email)) return false;
        if (!has(kSignatureTextFrom)) return true;
        return flag(s.autoSignature) && text(s.text);
    }

    // count, then the records one by one: a huge count costs nothing until
    // the file really holds that many records.
    template <class T, class ReadOne, class Add>
    bool records(ReadOne readOne, Add add) {
        int32_t n;
        if (!count(n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            T* item = new T;
            if (!(this->*readOne)(*item)) {
                delete item;
                return false;
            }
            if (!(config_.*add)(item)) return false;
        }
        return true;
    }

    bool placement(WindowPlacement& w) {
        WindowPlacement read;
        if (!integer(asInt(read.flags)) || !integer(read.ptMaxPosition.x) || !integer(read.ptMaxPosition.y) ||
            !integer(read.ptMinPosition.x) || !integer(read.ptMinPosition.y) ||
            !integer(read.rcNormalPosition.bottom) || !integer(read.rcNormalPosition.left) ||
            !integer(read.rcNormalPosition.right) || !integer(read.rcNormalPosition.top) ||
            !integer(asInt(read.showCmd)))
            return false;
        read.length = WindowPlacement::kAppliedLength;
        w = read;
        return true;
    }

    // The LOGFONTA members in the alphabetical order of their names.
    bool font(LogFont& f) {
        LogFont read;
        String face;
        if (!file_.readByte(read.lfCharSet) || !file_.readByte(read.lfClipPrecision) ||
            !integer(read.lfEscapement) || !faceName(face) ||
            !integer(read.lfHeight) || !file_.readByte(read.lfItalic) || !integer(read.lfOrientation) ||
            !file_.readByte(read.lfOutPrecision) || !file_.readByte(read.lfPitchAndFamily) ||
            !file_.readByte(read.lfQuality) || !file_.readByte(read.lfStrikeOut) ||
            !file_.readByte(read.lfUnderline) || !integer(read.lfWeight) || !integer(read.lfWidth))
            return false;
        face.str().copy(read.lfFaceName, static_cast<size_t>(face.length()));
        f = read;
        return true;
    }

private:
    // At most 31 stored characters: the record holds them with a terminator.
    bool faceName(String& value) {
        if (!file_.readString(value) || value.length() > kFaceNameMax) return false;
        int zero = value.find('\0');
        if (zero >= 0) value.resize(static_cast<size_t>(zero));
        return true;
    }
    static int32_t& asInt(uint32_t& v) { return reinterpret_cast<int32_t&>(v); }

    FileStream& file_;
    Configuration& config_;
    int32_t version_;
};

// Reads the body; "" on success, else the reason.
const char* readBody(Reader& r, Configuration& c, int32_t version) {
    if (!r.records<Provider>(&Reader::provider, &Configuration::addProvider)) return "errore leggendo i provider";
    if (!r.records<Mailbox>(&Reader::mailbox, &Configuration::addMailbox)) return "errore leggendo le caselle";
    if (!r.records<Signature>(&Reader::signature, &Configuration::addSignature)) return "errore leggendo le firme";
    if (!r.signatureRef(c.defaultMailSignature)) return "errore leggendo firma per la posta";
    c.defaultNewsSignature = nullptr;
    if (r.has(kNewsSignatureFrom) && !r.signatureRef(c.defaultNewsSignature))
        return "errore leggendo firma per le news";
    c.defaultMailProvider = c.provider(0);
    if (r.has(kMailProviderFrom) && !r.providerRef(c.defaultMailProvider))
        return "errore leggendo provider principale posta";
    c.defaultNewsProvider = c.defaultMailProvider;
    if (r.has(kNewsProviderFrom) && !r.providerRef(c.defaultNewsProvider))
        return "errore leggendo provider principale news";
    c.mainFolder = c.sentFolder = c.outboxFolder = c.trashFolder = nullptr;
    if (r.has(kMainAndSentFolderFrom)) {
        if (!r.mailboxRef(c.mainFolder)) return "errore leggendo cartella principale";
        if (!r.mailboxRef(c.sentFolder)) return "errore leggendo cartella posta inviata";
    }
    if (r.has(kOutboxFolderFrom) && !r.mailboxRef(c.outboxFolder)) return "errore leggendo cartella posta in uscita";
    Mailbox* receivedFolder = nullptr;
    if (version == kReceivedFolderOnly && !r.mailboxRef(receivedFolder))
        return "errore leggendo cartella posta ricevuta";
    if (r.has(kTrashFolderFrom) && !r.mailboxRef(c.trashFolder)) return "errore leggendo cestino";

    c.chat = ChatSettings();
    if (r.has(kChatFrom) && (!r.flag(c.chat.enabled) || !r.integer(c.chat.receivePort) ||
                             !r.integer(c.chat.sendPort)))
        return "errore leggendo chat";
    c.mailBeeps = Configuration::kDefaultBeeps;
    if (r.has(kChatFrom) && !r.integer(c.mailBeeps)) return "errore leggendo numero di beep per la posta";
    c.newsBeeps = c.chatBeeps = c.mailBeeps;
    if (r.has(kMoreBeepsFrom)) {
        if (!r.integer(c.newsBeeps)) return "errore leggendo numero di beep per i newsgroup";
        if (!r.integer(c.chatBeeps)) return "errore leggendo numero di beep per il chat";
    }
    c.runOnMail = c.runOnNews = c.runOnChat = false;
    c.mailRunFile.clear();
    c.newsRunFile.clear();
    c.chatRunFile.clear();
    if (r.has(kRunFilesFrom) &&
        (!r.flag(c.runOnMail) || !r.text(c.mailRunFile) || !r.flag(c.runOnNews) || !r.text(c.newsRunFile) ||
         !r.flag(c.runOnChat) || !r.text(c.chatRunFile)))
        return "errore leggendo uno dei file da eseguire in caso di arrivo messaggi";

    // The window placement, the start-up option and the font never had an
    // error of their own: a file cut there keeps everything read so far and
    // these settings keep their defaults.
    c.windowPlacement = WindowPlacement();
    c.updateAllAtStart = true;
    c.customFont = false;
    bool whole = !r.has(kPlacementFrom) || r.placement(c.windowPlacement);
    whole = whole && (!r.has(kUpdateAllFrom) || r.flag(c.updateAllAtStart));
    if (whole && r.has(kFontFrom)) {
        bool custom = false;
        if (r.flag(custom) && r.font(c.font)) c.customFont = custom;
    }

    if (version == kReceivedFolderOnly) {
        // That version had one received-mail folder for every mailbox.
        String received = receivedFolder ? receivedFolder->name : String();
        for (int32_t i = 0; i < c.mailboxCount(); ++i)
            if (c.mailbox(i)->downloadToFolder) c.mailbox(i)->destinationFolder = received;
        if (receivedFolder) receivedFolder->receivesDownloads = true;
    }
    // The folder preselected for the user is never where the program itself
    // files sent or waiting mail (for version 16 files too).
    if (c.mainFolder && (c.mainFolder == c.sentFolder || c.mainFolder == c.outboxFolder)) c.mainFolder = nullptr;
    return "";
}

// The header, the upgrade copy and the body; "" on success, else the reason.
const char* readFile(FileStream& file, const String& path, Configuration& c) {
    String first;
    if (!file.readString(first)) return "intestazione assente";
    String versionText;
    if (first.length() < 3) {
        // The oldest files start straight with the provider count.
        if (!file.seek(0)) return "intestazione assente";
    } else if (first.equals("1.0") || first.equals("1.1")) {
        versionText = first;
    } else {
        if (!first.equals(kMagic)) return "intestazione sconosciuta.";
        if (!file.readString(versionText)) return "intestazione assente";
    }
    int32_t version = versionNumber(versionText);
    c.loadedVersion = version;
    if (version > kVersion) return "versione sconosciuta";
    if (version < kVersion &&
        !copyFileAtomically(path, path + "." + String::fromInt(version).view(), kPermissions))
        return "impossibile copiare il file di configurazione";
    Reader reader(file, c, version);
    return readBody(reader, c, version);
}

}  // namespace

bool Configuration::loadConfiguration(const String& path) {
    loadError_.clear();
    // What a save killed midway left (only while this copy holds the data
    // directory, so that no other copy is saving right now).
    removeLeftoverAtomicWrites(path);
    defaultMailSignature = defaultNewsSignature = nullptr;
    defaultMailProvider = defaultNewsProvider = nullptr;
    FileStream file;
    const char* error = "";
    if (file.open(path, FileStream::ReadShared)) {
        error = readFile(file, path, *this);
        file.close();
    } else if (file.lastError() != ENOENT) {
        // Only a missing file means an empty configuration: starting empty
        // over an unreadable one would overwrite it at the next save.
        error = "impossibile aprire il file di configurazione";
    }
    if (!*error) return true;
    customFont = false;
    loadError_ = error;
    showMessageBox(0, "Configurazione: " + loadError_ + ".", "Errore", MB_ICONERROR);
    return false;
}
