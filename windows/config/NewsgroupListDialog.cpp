/*
 * Holds a provider's newsgroup names in memory and shows either all of them or those that match a
 * search, leaving the slow work to a worker thread. Opening posts a load, the update button starts
 * a download and a changed search text starts a search; their results come back as messages to
 * onMessage. Each start raises generation_, and names stamped with an older number add no rows.
 * list_.names is changed only on the dialog's side and under namesLock_, because a search reads it
 * from the worker.
 */
#include "windows/config/NewsgroupListDialog.h"

#include "base/MessageBox.h"
#include "base/PostedParameter.h"
#include "engine/NewsgroupFetch.h"
#include "windows/config/NewsgroupDownloader.h"

namespace {

constexpr int kResource = 531;
constexpr int kIcon = 428;
constexpr int32_t kStopWaitMs = 1000;
constexpr int32_t kSearchStopWaitMs = 50;

// Makes one single-column row of each name. The strings are moved out, so the caller passes names
// it no longer needs.
std::vector<std::vector<String>> rowsOf(std::vector<String>& names) {
    std::vector<std::vector<String>> rows;
    rows.reserve(names.size());
    for (String& n : names) rows.push_back({std::move(n)});
    return rows;
}

}  // namespace

NewsgroupListDialog::NewsgroupListDialog(const ServerSettings& server, const String& listPath, bool showCancel)
    : server_(server), listPath_(listPath), showCancel_(showCancel),
      worker_(std::make_unique<NewsgroupDownloader>(*this)) {}

// Ends the thread while the lock, the list and the window it uses still exist.
NewsgroupListDialog::~NewsgroupListDialog() { worker_.reset(); }

int32_t NewsgroupListDialog::run(Window* owner) {
    if (createFromResource(nullptr, owner, kResource) != 0) return 2;
    int32_t result = runModal();
    // Stopped before the window is destroyed, because the worker posts to it and sets its
    // controls.
    worker_->stop(kStopWaitMs);
    destroy();
    return result;
}

bool NewsgroupListDialog::onInitDialog() {
    setIcon(kIcon);
    anchor(Search, 100, 0, 0, 0);
    anchor(Groups, 100, 100, 0, 0);
    for (int id : {IDOK, IDCANCEL, int(Update), int(OnlyNew)}) anchor(id, 0, 0, 100, 0);
    anchor(Status, 100, 0, 0, 100);
    view_.attach(this, Groups);
    view_.insertColumn(0, "Newsgroup", 100, true);
    showItem(IDCANCEL, showCancel_);
    // Posted rather than called, so the load starts from the message loop, after this method has
    // returned.
    post(LoadList, 0, 0);
    focusItem(Search);
    return true;
}

int NewsgroupListDialog::nameCount() {
    // The mutex is not recursive: nameCount(), and showCounts() which calls it, must not be called
    // with the lock held.
    std::lock_guard<std::mutex> hold(namesLock_);
    return static_cast<int>(list_.names.size());
}

void NewsgroupListDialog::showCounts() {
    const int s = view_.count(), t = nameCount();
    String text = String::fromInt(s) + " gruppi";
    // The total appears only when it differs: 12 rows out of 30000 names read "12 gruppi su
    // 30000", all of them just "30000 gruppi".
    if (s != t) text += " su " + String::fromInt(t);
    setItemText(Status, text);
    checkItem(OnlyNew, t > 0);
}

bool NewsgroupListDialog::stopWorker(int limitMs) {
    // The wait is limited, so callers must look at the result: false means the worker is still
    // busy and no new run can start.
    if (worker_->isBusy()) worker_->stopAndWait(limitMs);
    return !worker_->isBusy();
}

void NewsgroupListDialog::startDownload() {
    if (worker_->isBusy()) return;
    enableItem(Update, false);
    const bool onlyNew = isItemChecked(OnlyNew);
    // A full download starts from nothing; with only the new groups asked for, the present names
    // and rows stay and the download adds to them.
    if (!onlyNew) {
        view_.deleteAll();
        std::lock_guard<std::mutex> hold(namesLock_);
        list_.clear();
    }
    ++generation_;
    // A finished run enables the button itself; when no run starts, it has to be done here.
    if (!worker_->startDownload(onlyNew, list_.downloadDate, generation_)) enableItem(Update, true);
}

void NewsgroupListDialog::startSearch() {
    const String text = itemText(Search);
    // Several changes may be queued before the first is handled. The first one searches for the
    // text as it is by then, and the rest find it unchanged and do nothing.
    if (text.equals(lastSearch_.view())) return;
    lastSearch_ = text;
    // The wait is short because it holds up the dialog's thread while the user types.
    if (!stopWorker(kSearchStopWaitMs)) return;
    view_.deleteAll();
    ++generation_;
    worker_->startSearch(text, generation_);
}

void NewsgroupListDialog::finishDownload(int end) {
    // A listing read to its end dates the list; one cut short (stopped, or
    // broken off) keeps the old date, so that "Solo i nuovi" later still asks
    // for the groups it missed.
    if (end == int(NewsgroupFetchEnd::Complete)) list_.downloadDate = SystemTime::now();
    bool saved;
    {
        // The list is saved whatever the end was, so names from a download cut short are kept too.
        std::lock_guard<std::mutex> hold(namesLock_);
        saved = list_.save(listPath_);
    }
    if (!saved) setItemText(Status, "Errore salvando " + listPath_);
    else showCounts();
    ++finished_;
}

intptr_t NewsgroupListDialog::onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case AddDownloaded: {
        auto batch = takeOver<NameBatch>(wParam);
        // Names from an older run still belong in the list and are added below, but not to the
        // view. The copy is made first because the loop moves the strings out of the batch.
        std::vector<String> shown = batch->generation == generation_ ? batch->names : std::vector<String>();
        {
            std::lock_guard<std::mutex> hold(namesLock_);
            for (String& n : batch->names) list_.names.push_back(std::move(n));
        }
        if (!shown.empty()) view_.appendRows(rowsOf(shown));
        showCounts();
        return 0;
    }
    case DownloadFinished:
        finishDownload(static_cast<int>(wParam));
        return 0;
    case SearchChanged:
        startSearch();
        return 0;
    case AddHits:
    case AddLoaded: {
        auto batch = takeOver<NameBatch>(wParam);
        // Dropping old hits loses nothing, as they are copies of names already in the list; the
        // batch is freed on return.
        if (batch->generation != generation_) return 0;
        view_.appendRows(rowsOf(batch->names));
        showCounts();
        return 0;
    }
    case ListLoaded: {
        std::unique_ptr<NewsgroupList> loaded = takeOver<NewsgroupList>(wParam);
        std::vector<String> shown;
        // Copied before the names are moved into list_. The list is taken over even when this load
        // is no longer the current run, and only the rows are then left out.
        if (static_cast<uint32_t>(lParam) == generation_) shown = loaded->names;
        {
            std::lock_guard<std::mutex> hold(namesLock_);
            list_.names = std::move(loaded->names);
            list_.downloadDate = loaded->downloadDate;
            list_.version = loaded->version;
        }
        if (static_cast<uint32_t>(lParam) != generation_) return 0;
        view_.appendRows(rowsOf(shown));
        showCounts();
        return 0;
    }
    case LoadList:
        // A load that finds the worker busy is dropped, not queued.
        if (!worker_->isBusy()) {
            view_.deleteAll();
            ++generation_;
            worker_->startLoad(generation_);
        }
        return 0;
    case OperationFinished:
        if (static_cast<uint32_t>(wParam) == generation_) showCounts();
        return 0;
    default:
        return Dialog::onMessage(message, wParam, lParam);
    }
}

intptr_t NewsgroupListDialog::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    const int id = commandId(wParam);
    if (id == Update && commandCode(wParam) == BN_CLICKED) {
        startDownload();
        return 0;
    }
    if (id == Search && commandCode(wParam) == EN_CHANGE) {
        // Posted so that the edit's notification returns at once; startSearch() may wait for the
        // worker, and reads the text only when the message arrives.
        post(SearchChanged, 0, 0);
        return 0;
    }
    return Dialog::onCommand(code, wParam, lParam);
}

intptr_t NewsgroupListDialog::onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) {
    // A double click, or Enter in the list (where OK is the default button), chooses.
    if (controlId == Groups && (code == NM_DBLCLK || code == NM_RETURN)) {
        onOk();
        return 0;
    }
    return Dialog::onNotify(controlId, code, control, record);
}

void NewsgroupListDialog::onOk() {
    // If the worker does not stop in time, OK does nothing and the dialog stays open.
    if (!stopWorker(kStopWaitMs)) return;
    const int row = view_.firstSelected();
    // With no row selected the dialog still closes with OK, and chosenGroup() stays empty.
    if (row >= 0) chosen_ = view_.getItemText(row, 0);
    Dialog::onOk();
}

void NewsgroupListDialog::onCancel() {
    // Unlike OK, Cancel closes the dialog even when the wait runs out; run() then asks the worker
    // to stop once more.
    stopWorker(kStopWaitMs);
    Dialog::onCancel();
}
