// A stored message file of any content, put through every worker command
// that reads a message from a folder: previews with and without body and
// raw header, detail, whole and preview copies, and the private-line scan
// of the sender (which stops at "no provider" without a network).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <fstream>
#include <string>
#include "config/Configuration.h"
#include "config/Mailbox.h"
#include "engine/FolderAccess.h"
#include "engine/MailChecker.h"
#include "tests/engine/RecordingWindow.h"

namespace {

struct Scene {
    std::string root;
    Mailbox archive;
    Configuration configuration;
    Scene() {
        // On tmpfs where there is one: the copies sync to disk, which a
        // fuzzing run need not wait for.
        char pattern[] = "/dev/shm/kesto-engine-fuzz-XXXXXX";
        char fallback[] = "/tmp/kesto-engine-fuzz-XXXXXX";
        char* made = mkdtemp(pattern);
        root = made ? made : mkdtemp(fallback);
        ::mkdir((root + "/Posta").c_str(), 0700);
        ::mkdir((root + "/Archivio").c_str(), 0700);
        archive.setFolder("Archivio", false);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene scene;
    {
        std::ofstream out(scene.root + "/Posta/1.eml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FolderAccess access;
    access.setUp(String(scene.root + "/"), "Posta", true);
    RecordingWindow window;
    MailChecker checker(&access, &window, &scene.configuration, String(scene.root + "/"));
    checker.execute(MailCommand::Connect, 0, 0);
    checker.execute(MailCommand::Check, 0, 0);
    for (intptr_t flags = 1; flags <= 3; ++flags) checker.execute(MailCommand::Preview, 1, flags);
    checker.execute(MailCommand::Detail, 1, 0);
    for (uint8_t preview = 0; preview <= 1; ++preview) {
        MessageJob* job = new MessageJob;
        job->targetFolder = &scene.archive;
        job->previewOnly = preview;
        job->size = static_cast<int32_t>(size);
        checker.execute(MailCommand::Copy, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Copy>>(job)));
    }
    MessageJob* jobs = new MessageJob[1];
    jobs[0].messageNumber = 1;
    checker.execute(MailCommand::Send, 1, handOver(std::unique_ptr<CommandObjectType<MailCommand::Send>>(jobs)));
    window.collect();
    for (int i = 1; i <= 2; ++i) ::unlink((scene.root + "/Archivio/" + std::to_string(i) + ".eml").c_str());
    return 0;
}
