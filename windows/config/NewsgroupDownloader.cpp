/*
 * Runs one slow job at a time on its own thread: fetching the group names from the server,
 * searching the names in memory, or reading the list file. A start method stores the job's
 * parameters and begin() starts the thread, where run() picks the job by mode_. Results go to the
 * dialog as posted messages that own their data, and the names carry the generation given at the
 * start, by which the dialog recognises rows of an older run. The names are read from the dialog's
 * own list, under its lock.
 */
#include "windows/config/NewsgroupDownloader.h"

#include "base/MessageBox.h"
#include "base/PostedParameter.h"
#include "engine/NewsgroupFetch.h"
#include "windows/config/NewsgroupListDialog.h"

namespace {

// Hands the downloaded names to the dialog as they arrive.
class DialogSink : public NewsgroupSink {
public:
    // The status function is held by reference and must outlive the sink; download() declares it
    // first for that reason.
    DialogSink(NewsgroupListDialog& dialog, uint32_t generation, const std::function<void(const char*)>& status)
        : dialog_(dialog), generation_(generation), status_(status) {}
    void step(Step step) override {
        switch (step) {
        case Step::Connecting: status_("Connessione in corso..."); break;
        case Step::Requesting: status_("Richiesta elenco..."); break;
        case Step::Downloading: status_("Scaricamento in corso..."); break;
        }
    }
    void names(std::vector<String>&& batch) override {
        // The message's wParam carries the batch, and the dialog claims it with takeOver, so the
        // batch is not touched here once posted.
        postOwned<uintptr_t>(std::make_unique<NameBatch>(NameBatch{generation_, std::move(batch)}), [&](uintptr_t w) {
            return dialog_.post(NewsgroupListDialog::AddDownloaded, w, 0);
        });
    }

private:
    NewsgroupListDialog& dialog_;
    uint32_t generation_;
    const std::function<void(const char*)>& status_;
};

}  // namespace

NewsgroupDownloader::NewsgroupDownloader(NewsgroupListDialog& dialog) : dialog_(dialog) { setName("Downloader"); }

NewsgroupDownloader::~NewsgroupDownloader() {
    // The thread works on this object's members, so it has to end before they are destroyed.
    requestStop();
    join();
}

bool NewsgroupDownloader::begin(Mode mode, uint32_t generation) {
    if (isBusy()) return false;
    // A thread that is not busy may still be in its last step, with ending_ set. Waiting for it
    // here keeps it from overlapping the new run, whose mode and generation are written only
    // afterwards.
    join();
    ending_ = false;
    mode_ = mode;
    generation_ = generation;
    return start() == 0;
}

bool NewsgroupDownloader::startDownload(bool onlyNew, const SystemTime& since, uint32_t generation) {
    // Tested here as well as in begin(), because a running download reads onlyNew_ and since_.
    if (isBusy()) return false;
    onlyNew_ = onlyNew;
    since_ = since;
    return begin(Download, generation);
}

bool NewsgroupDownloader::startSearch(const String& text, uint32_t generation) {
    if (isBusy()) return false;
    needle_ = text;
    // search() upper-cases each name too, which makes the comparison ignore case.
    needle_.upper();
    return begin(Search, generation);
}

bool NewsgroupDownloader::startLoad(uint32_t generation) { return begin(Load, generation); }

void NewsgroupDownloader::status(const char* text) { dialog_.setItemText(NewsgroupListDialog::Status, text); }

void NewsgroupDownloader::post(uint32_t message, std::unique_ptr<NameBatch> batch) {
    postOwned<uintptr_t>(std::move(batch), [&](uintptr_t w) { return dialog_.post(message, w, 0); });
}

void NewsgroupDownloader::run() {
    switch (mode_) {
    case Download: download(); break;
    case Search: search(); break;
    case Load: load(); break;
    }
    // Set before the button is enabled: a click that comes at once then finds isBusy() false and
    // can start a run, although this thread has not quite ended.
    ending_ = true;
    dialog_.enableItem(NewsgroupListDialog::Update, true);
    finish(0);
}

void NewsgroupDownloader::download() {
    std::function<void(const char*)> say = [this](const char* text) { status(text); };
    DialogSink sink(dialog_, generation_, say);
    NewsgroupFetchOptions options;
    if (onlyNew_) options.since = &since_;
    NewsgroupFetchEnd end = fetchNewsgroups(dialog_.server(), options, *this, sink);
    // These two failures leave only a status text. DownloadFinished is not posted, so the dialog
    // neither saves the list nor changes its date.
    if (end == NewsgroupFetchEnd::ConnectFailed) return status("Connessione fallita");
    if (end == NewsgroupFetchEnd::RequestFailed) return status("Richiesta elenco fallita");
    dialog_.post(NewsgroupListDialog::DownloadFinished, static_cast<uintptr_t>(end), 0);
}

void NewsgroupDownloader::search() {
    status("Ricerca in corso...");
    auto batch = std::make_unique<NameBatch>(NameBatch{generation_, {}});
    // With 5000 hits the batches hold 40, 4096 and 864 names, the last one posted after the loop.
    size_t limit = kFirstHits;
    std::unique_lock<std::mutex> hold(dialog_.namesLock());
    const std::vector<String>& names = dialog_.list().names;
    String upper;
    // The position is an index and the size is read again each time, because the vector may grow
    // and move while the lock is released below.
    for (size_t i = 0; i < names.size() && !isStopRequested(); ++i) {
        upper = names[i];
        upper.upper();
        if (upper.find(needle_.view()) < 0) continue;
        batch->names.push_back(names[i]);
        if (batch->names.size() >= limit) {
            hold.unlock();   // the dialog may append downloaded names meanwhile
            post(NewsgroupListDialog::AddHits, std::move(batch));
            batch = std::make_unique<NameBatch>(NameBatch{generation_, {}});
            limit = kBatch;
            hold.lock();
        }
    }
    hold.unlock();
    if (!batch->names.empty()) post(NewsgroupListDialog::AddHits, std::move(batch));
    dialog_.post(NewsgroupListDialog::OperationFinished, generation_, 0);
}

void NewsgroupDownloader::load() {
    status("Caricamento elenco da file in corso...");
    auto loaded = std::make_unique<NewsgroupList>();
    String error;
    const bool ok = loaded->load(dialog_.listPath(), error);
    if (!ok) showMessageBox(0, "Configurazione: " + error + ".", "Errore", MB_ICONERROR);
    // The dialog takes the list (also what a damaged file gave) and shows it.
    postOwned<uintptr_t>(std::move(loaded), [&](uintptr_t w) {
        // A failed load sends 0, which differs from the dialog's generation because that is raised
        // before each run. The dialog then keeps the names but adds no rows, and the error text
        // set below is not replaced by the counts.
        return dialog_.post(NewsgroupListDialog::ListLoaded, w, ok ? generation_ : 0);
    });
    if (!ok) status(("Errore leggendo " + dialog_.listPath()).c_str());
}
