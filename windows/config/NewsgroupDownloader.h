#pragma once
// The "Downloader" thread of the newsgroup list dialog: one run downloads,
// searches or loads, and posts what it finds to the dialog in batches.

#include <atomic>
#include <memory>
#include <vector>
#include "base/String.h"
#include "base/SystemTime.h"
#include "base/Thread.h"

class NewsgroupListDialog;

// Names travelling to the dialog, with the view generation they belong to.
struct NameBatch {
    uint32_t generation = 0;
    std::vector<String> names;
};

class NewsgroupDownloader : public Thread {
public:
    enum Mode { Download = 1, Search = 2, Load = 3 };
    explicit NewsgroupDownloader(NewsgroupListDialog& dialog);
    ~NewsgroupDownloader() override;

    // A run is under way and not yet in its last step (re-enabling
    // "Aggiorna"): a command the user gives once the button is enabled again
    // is never lost to a thread that is only ending.
    bool isBusy() { return isRunning() && !ending_.load(); }

    // Starts a run; the needle is upper-cased here. False when one is busy.
    bool startDownload(bool onlyNew, const SystemTime& since, uint32_t generation);
    bool startSearch(const String& text, uint32_t generation);
    bool startLoad(uint32_t generation);

    // Hits go in a first batch as soon as a screenful is found, so the user
    // sees them at once, then in large batches.
    static constexpr size_t kFirstHits = 40;
    static constexpr size_t kBatch = 4096;

protected:
    void run() override;

private:
    bool begin(Mode mode, uint32_t generation);
    void download();
    void search();
    void load();
    void status(const char* text);
    void post(uint32_t message, std::unique_ptr<NameBatch> batch);

    NewsgroupListDialog& dialog_;
    Mode mode_ = Download;
    std::atomic<bool> ending_{false};
    uint32_t generation_ = 0;
    bool onlyNew_ = false;
    SystemTime since_;
    String needle_;
};
