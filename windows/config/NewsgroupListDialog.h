#pragma once
// Dialog 531 "Elenco newsgroup": a provider's newsgroup list, loaded from its
// file when the dialog opens, downloaded again with "Aggiorna" (all of it,
// or with "Solo i nuovi" the groups created since the last download), and
// searched as the user types. A worker thread ("Downloader") does the slow
// part and hands the names over in batches; only this dialog's thread
// touches the list view and saves the file.

#include <atomic>
#include <memory>
#include <mutex>
#include "config/NewsgroupList.h"
#include "config/ServerSettings.h"
#include "ui/Dialog.h"
#include "ui/ListView.h"

class NewsgroupDownloader;

class NewsgroupListDialog : public Dialog {
public:
    NewsgroupListDialog(const ServerSettings& server, const String& listPath, bool showCancel);
    ~NewsgroupListDialog() override;
    int32_t run(Window* owner);   // 1 OK (chosenGroup), 2 Cancel
    const String& chosenGroup() const { return chosen_; }

    // The dialog's own messages; each batch message carries an owned NameBatch.
    enum Message : uint32_t {
        AddDownloaded = WM_USER + 1,      // names downloaded (appended to the list)
        DownloadFinished = WM_USER + 2,   // wParam: the NewsgroupFetchEnd
        SearchChanged = WM_USER + 3,
        AddHits = WM_USER + 4,            // names that match the search
        LoadList = WM_USER + 5,
        AddLoaded = WM_USER + 6,          // names read from the file
        OperationFinished = WM_USER + 7,
        ListLoaded = WM_USER + 8,         // an owned NewsgroupList read from the file
    };
    enum Control { Search = 1228, Groups = 1229, Update = 1230, OnlyNew = 1232, Status = 1233 };

    bool onInitDialog() override;
    intptr_t onCommand(int code, uintptr_t wParam, intptr_t lParam) override;
    intptr_t onNotify(int controlId, int code, WindowHandle control, const NotifyRecord& record) override;
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void onOk() override;
    void onCancel() override;

    // For the worker: the names under their lock, the server and the file.
    std::mutex& namesLock() { return namesLock_; }
    const NewsgroupList& list() const { return list_; }
    const ServerSettings& server() const { return server_; }
    const String& listPath() const { return listPath_; }
    uint32_t viewGeneration() const { return generation_; }

    // Downloads that ended with the list saved (or its save failing).
    int finishedDownloads() const { return finished_.load(); }
    // How many rows are shown (on the dialog's thread) and how many names the list holds.
    int shownCount() const { return view_.count(); }
    int nameCount();

private:
    void startDownload();
    void startSearch();
    void showCounts();
    void finishDownload(int end);
    bool stopWorker(int limitMs);

    ServerSettings server_;
    String listPath_;
    bool showCancel_;
    NewsgroupList list_;
    std::mutex namesLock_;
    ListView view_;
    String lastSearch_;
    String chosen_;
    uint32_t generation_ = 0;   // rows of older runs are not shown
    std::atomic<int> finished_{0};
    std::unique_ptr<NewsgroupDownloader> worker_;
};
