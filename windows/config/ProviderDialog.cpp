/*
 * Edits a provider's name and its three server records without writing to the provider. The fields
 * are filled from it, or from defaults when there is none, and OK gathers them into values_, which
 * store() copies across, so store() is meaningful only after run() has returned 1. The newsgroup
 * list file is handled apart: followName() moves it on disk while the dialog is still open, and
 * listPath_ tells where it is now.
 */
#include "windows/config/ProviderDialog.h"

#include "config/Configuration.h"
#include "config/ItemName.h"
#include "config/NewsgroupList.h"
#include "base/MessageBox.h"
#include "windows/config/DialogBoxes.h"
#include "windows/config/NewsgroupListDialog.h"

namespace {

constexpr int kResource = 421;
constexpr int32_t kPop3Port = 110, kSmtpPort = 25, kNntpPort = 119;

// Authentication, user and password keep the defaults of ServerSettings, which suits POP3, as the
// dialog has no controls for them.
ServerSettings server(bool active, const String& host, int32_t port) {
    ServerSettings s;
    s.active = active;
    s.host = host;
    s.port = port;
    return s;
}

}  // namespace

ProviderDialog::ProviderDialog(Configuration& configuration, const Provider* provider, const String& dataDirectory)
    : configuration_(configuration), provider_(provider), dataDirectory_(dataDirectory) {}

int32_t ProviderDialog::run(Window* owner) {
    if (createFromResource(nullptr, owner, kResource) != 0) return 2;
    int32_t result = runModal();
    destroy();
    return result;
}

bool ProviderDialog::onInitDialog() {
    // Must live until the end of the method, since p refers to it when there is no provider. A new
    // provider starts with all three servers active on ports 110, 25 and 119.
    Provider fresh;
    fresh.pop3 = server(true, "", kPop3Port);
    fresh.smtp = server(true, "", kSmtpPort);
    fresh.nntp = server(true, "", kNntpPort);
    const Provider& p = provider_ ? *provider_ : fresh;
    setItemText(Name, p.name);
    checkItem(PopActive, p.pop3.active);
    setItemText(PopHost, p.pop3.host);
    setItemInt(PopPort, p.pop3.port);
    checkItem(SmtpActive, p.smtp.active);
    setItemText(SmtpHost, p.smtp.host);
    setItemInt(SmtpPort, p.smtp.port);
    checkItem(SmtpAuth, p.smtp.authenticate);
    setItemText(SmtpUser, p.smtp.user);
    setItemText(SmtpPassword, p.smtp.password);
    checkItem(NewsActive, p.nntp.active);
    setItemText(NewsHost, p.nntp.host);
    setItemInt(NewsPort, p.nntp.port);
    checkItem(NewsAuth, p.nntp.authenticate);
    setItemText(NewsUser, p.nntp.user);
    setItemText(NewsPassword, p.nntp.password);
    // Reads the check boxes back from the controls, so it has to come after they are set.
    applyEnabling();
    initialName_ = p.name;
    listPath_ = NewsgroupList::pathFor(dataDirectory_, p.name);
    focusItem(Name);
    return true;
}

// User and password need both boxes: with SMTP off and its authentication ticked they are
// disabled, yet the tick stays and counts again once SMTP is switched on.
void ProviderDialog::applyEnabling() {
    const bool pop = isItemChecked(PopActive), smtp = isItemChecked(SmtpActive), news = isItemChecked(NewsActive);
    for (int id : {PopHost, PopPort}) enableItem(id, pop);
    for (int id : {SmtpHost, SmtpPort, SmtpAuth}) enableItem(id, smtp);
    for (int id : {SmtpUser, SmtpPassword}) enableItem(id, smtp && isItemChecked(SmtpAuth));
    for (int id : {NewsHost, NewsPort, NewsAuth, NewsList}) enableItem(id, news);
    for (int id : {NewsUser, NewsPassword}) enableItem(id, news && isItemChecked(NewsAuth));
}

ServerSettings ProviderDialog::newsFields() const {
    ServerSettings s;
    s.active = isItemChecked(NewsActive);
    s.host = itemText(NewsHost);
    s.port = itemInt(NewsPort);
    s.authenticate = isItemChecked(NewsAuth);
    s.user = itemText(NewsUser);
    s.password = itemText(NewsPassword);
    return s;
}

// listPath_ changes only after a successful move, so it keeps naming the file that is really there
// and the next call starts from it.
void ProviderDialog::followName() {
    // A name that cannot be a file name keeps the list where it is; OK refuses it.
    String name = itemText(Name);
    if (!isUsableItemName(name.view())) return;
    String path = NewsgroupList::pathFor(dataDirectory_, name);
    if (path.equals(listPath_.view())) return;
    // A failure (no list downloaded yet, or the new name's list exists) is not reported.
    if (moveNewsgroupList(listPath_, path)) listPath_ = path;
}

intptr_t ProviderDialog::onCommand(int code, uintptr_t wParam, intptr_t lParam) {
    switch (commandId(wParam)) {
    case PopActive:
    case SmtpActive:
    case SmtpAuth:
    case NewsActive:
    case NewsAuth:
        applyEnabling();
        return 0;
    case NewsList: {
        // Comes before the list dialog is built, because that dialog receives listPath_. The
        // server settings passed along are those typed now, not the stored ones.
        followName();
        NewsgroupListDialog list(newsFields(), listPath_, false);
        list.run(this);
        return 0;
    }
    default:
        return Dialog::onCommand(code, wParam, lParam);
    }
}

void ProviderDialog::onOk() {
    String name = itemText(Name);
    if (name.isEmpty()) return refuseField(*this, Name, "Inserire il nome del provider", BoxCaption::Warning);
    if (!isUsableItemName(name.view())) return refuseField(*this, Name, String(kUnusableNameText), BoxCaption::Warning);
    // The provider's own name is let through first. Changing "Alfa" to "ALFA" skips the lookup,
    // which could otherwise find the very provider being edited.
    if (!name.equalsIgnoreCase(initialName_.view()) && configuration_.findProvider(name.view()))
        return refuseField(*this, Name, "Nome gia' presente.", BoxCaption::None);
    // Runs only once the name has passed every check above, so a duplicate refused at OK does not
    // move the file here.
    followName();
    values_.name = name;
    values_.pop3 = server(isItemChecked(PopActive), itemText(PopHost), itemInt(PopPort));
    values_.smtp = {isItemChecked(SmtpActive), itemText(SmtpHost), itemInt(SmtpPort), isItemChecked(SmtpAuth),
                    itemText(SmtpUser), itemText(SmtpPassword)};
    values_.nntp = newsFields();
    Dialog::onOk();
}

void ProviderDialog::store(Provider& provider) const {
    provider.setProviderName(values_.name);
    // The POP3 fields are copied one by one because values_.pop3 holds mere defaults for
    // authentication, user and password; assigning the whole record would overwrite the provider's
    // own.
    provider.pop3.active = values_.pop3.active;
    provider.pop3.host = values_.pop3.host;
    provider.pop3.port = values_.pop3.port;
    for (auto [target, source] : {std::pair{&provider.smtp, &values_.smtp}, std::pair{&provider.nntp, &values_.nntp}}) {
        target->active = source->active;
        target->host = source->host;
        target->port = source->port;
        target->authenticate = source->authenticate;
        target->user = source->user;
        target->password = source->password;
    }
}
