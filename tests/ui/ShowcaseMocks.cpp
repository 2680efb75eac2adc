// Mocks of the message window (431) and the main window (515) made only of
// the framework's pieces and resource entries written as those windows'
// resources are: percentage columns added in onInitDialog, combo boxes,
// toolbars with the standard images and image strips, string-table
// tooltips, anchors. For looking at the framework, not at the windows.

#include "ShowcaseMocks.h"

#include <QApplication>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include "ui/Dialog.h"
#include "ui/ListBox.h"
#include "ui/ListView.h"
#include "ui/Resources.h"
#include "ui/Toolbar.h"

namespace {

// A dialog line holds id, width and height; a control line holds kind, id, text, x, y, width,
// height and then styles, all in dialog units. In a raw string \t stays a backslash and a letter,
// which the resource parser turns into a tab. The ids under "strings" are command ids, so a
// toolbar button finds its tooltip by the command it sends. The dialogs name their menus by id:
// 9431 uses 9432, and 9515 uses 9508.
const char* kMockResources = R"(
dialog 9431 438 276
  caption "Messaggio"
  style resizable minimizebox maximizebox
  menu 9432
  label 1324 "&Da:" 7 26 40 8
  combobox 1309 "" 50 24 233 100 dropdownlist
  label 1325 "&A:" 7 42 40 8
  combobox 1304 "" 50 40 160 100
  defbutton 1303 "&A" 214 39 22 14
  button 1307 "&Cc" 238 39 22 14
  button 1312 "Cc&n" 262 39 22 14
  listview 1310 "" 50 57 234 43
  listview 1311 "" 290 24 141 76
  label 1326 "&Oggetto:" 7 107 40 8
  edit 1305 "" 50 105 381 12
  edit 1308 "" 7 121 424 119 multiline wanttab
  label 1315 "&Provider:" 7 248 40 8
  combobox 1306 "" 50 246 110 100
  checkbox 1321 "Sal&va copia in:" 168 247 66 10
  combobox 1537 "" 236 246 90 100 dropdownlist
  edit 1320 "" 7 262 200 10 readonly
  label 1328 "Caratteri:" 330 263 40 8
  edit 1327 "" 372 261 59 12 readonly number
end
menu 9432
  popup "&File"
    item 40312 "&Invia\tCtrl+Invio"
    item 1322 "&Salva nella cartella"
    separator
    item 40317 "S&tampa..."
    item 40318 "&Anteprima di stampa"
    separator
    item 2 "&Chiudi"
  end
  popup "&Modifica"
    item 40308 "&Elimina...\tCanc"
  end
  popup "&Messaggio"
    item 40320 "&Rispondi"
    item 40322 "Rispondi a &tutti"
    item 40323 "&Inoltra"
  end
end
dialog 9515 250 150
  caption "Ostravelia Kesto"
  style resizable minimizebox maximizebox
  menu 9508
  listview 1000 "" 0 22 250 128
end
menu 9508
  popup "&File"
    item 40573 "Nuovo messaggio di posta..."
    item 40609 "Nuovo messaggio di news..."
    separator
    item 1506 "&Esci"
  end
  popup "&Caselle"
    item 40509 "Apri casella...\tInvio"
    item 1504 "Aggiorna\tF5"
    item 1507 "Termina\tEsc"
  end
  popup "C&onfigurazione"
    item 1501 "Caselle..."
    item 40604 "Carattere..."
  end
  popup "&?"
    item 1515 "Informazioni..."
  end
end
strings
  1322 "Salva il messaggio nella cartella"
  40302 "Allega un file"
  40312 "Invia il messaggio"
  40317 "Stampa il messaggio"
  40318 "Mostra l'anteprima di stampa"
  40320 "Rispondi"
  40322 "Rispondi a tutti/newsgroup"
  40323 "Inoltra"
  40573 "Nuovo messaggio di posta"
  40509 "Apri la casella"
  1504 "Aggiorna tutte le caselle"
  40577 "Invia la posta in uscita"
  1507 "Termina"
  1518 "Chat"
  40504 "Rubrica"
  1501 "Caselle"
end
bitmap 9434 "icons/std-open.svg" "icons/std-paste.svg" "icons/std-undo.svg" "icons/std-copy.svg" "icons/std-redo.svg"
bitmap 9529 "icons/101.svg" "icons/101.svg" "icons/527.svg" "icons/537.svg" "icons/std-open.svg" "icons/std-save.svg" "icons/std-new.svg"
)";

// onInitDialog ties the members to their controls and builds columns, toolbar and anchors while
// the dialog is being created; fill() puts in the sample content and may only be called after
// createFromResource has succeeded.
class MockMessageWindow : public Dialog {
public:
    ListView recipients, attachments;
    ComboBox from, to, provider, folder;
    Toolbar toolbar;
    // Each attach has to come before the first use of its member, since columns are added to the
    // control behind it. The ids are those of dialog 9431.
    bool onInitDialog() override {
        recipients.attach(this, 1310);
        attachments.attach(this, 1311);
        from.attach(this, 1309);
        to.attach(this, 1304);
        provider.attach(this, 1306);
        folder.attach(this, 1537);
        // Widths are percentages of the list: 10 + 85 = 95 here and 17 + 35 + 46 = 98 for the
        // attachments, so the columns stay a little narrower than their list.
        recipients.insertColumn(0, "->", 10, true);
        recipients.insertColumn(1, "Indirizzo", 85, true);
        attachments.insertColumn(0, "Byte", 17, true);
        attachments.insertColumn(1, "Allegato", 35, true);
        attachments.insertColumn(2, "File", 46, true);
        toolbar.create(*this, 0, 1330);
        // The return value is the index of the strip's first image in the toolbar. Bitmap 9434 has
        // five files, so own + 0 to own + 4 are valid; the standard images are reached the same
        // way, as std plus a STD_ constant.
        const int own = toolbar.addBitmap(9434, 24, 22);
        const int std = toolbar.addStandardBitmap(IDB_STD_LARGE_COLOR);
        // A pair {-1, 0} is a separator: command 0 selects TBSTYLE_SEP in the loop below. Keep 0
        // free of real commands.
        const struct { int image, command; } buttons[] = {
            {own + 0, 40312}, {std + STD_FILESAVE, 1322}, {-1, 0}, {own + 2, 40320}, {own + 3, 40322}, {own + 4, 40323},
            {-1, 0}, {std + STD_PRINT, 40317}, {std + STD_PRINTPRE, 40318}, {-1, 0}, {own + 1, 40302}};
        for (const auto& b : buttons)
            toolbar.addButton(b.image, b.command, 0, b.command ? TBSTYLE_BUTTON : TBSTYLE_SEP, 0, 0);
        // Shares of the dialog's growth in percent, first for the control's size and then for its
        // position. When the window gets 100 pixels wider, list 1310 grows by 50, while 1311 moves
        // right by 50 and grows by the other 50, so the two never overlap. Only the body 1308
        // takes the extra height; the row of controls under it has y = 100 and moves down by all
        // of it.
        const struct { int id, w, h, x, y; } anchors[] = {
            {1309, 50, 0, 0, 0},  {1304, 50, 0, 0, 0},   {1303, 0, 0, 50, 0},   {1307, 0, 0, 50, 0},
            {1312, 0, 0, 50, 0},  {1310, 50, 0, 0, 0},   {1311, 50, 0, 50, 0},  {1305, 100, 0, 0, 0},
            {1308, 100, 100, 0, 0}, {1315, 0, 0, 0, 100}, {1306, 0, 0, 0, 100},  {1321, 0, 0, 0, 100},
            {1537, 0, 0, 0, 100}, {1320, 0, 0, 0, 100},   {1328, 0, 0, 100, 100}, {1327, 0, 0, 100, 100}};
        for (const auto& a : anchors) anchor(a.id, a.w, a.h, a.x, a.y);
        // Comes last, when the controls are attached and the anchors registered.
        return Dialog::onInitDialog();
    }
    // The drop-down lists (from, folder) take no typed text, so their value is set by adding
    // strings and choosing an index. The "to" box is editable and gets its text directly.
    void fill() {
        from.addString("Mario Rossi <mario.rossi@esempio.it>");
        from.setCurrentIndex(0);
        for (const char* p : {"Esempio Posta", "Provider di lavoro"}) provider.addString(p);
        provider.setCurrentIndex(0);
        for (const char* f : {"Inviata", "Archivio 2026", "Lavoro"}) folder.addString(f);
        folder.setCurrentIndex(0);
        to.setText("anna");
        // Each inner list is one row, its texts in the order the columns were inserted: kind and
        // address here, then size, name and path for the attachments.
        recipients.appendRows({{"A", "Anna Bianchi <anna.bianchi@esempio.it>"}, {"Cc", "gruppo-lavoro@esempio.it"}});
        attachments.appendRows({{"48213", "preventivo.pdf", "/home/mario/Documenti/preventivo.pdf"},
                                {"1532", "note.txt", "/home/mario/note.txt"}});
        setItemText(1305, "Re: Preventivo per il nuovo ufficio");
        setItemText(1308, "Ciao Anna,\r\nti mando il preventivo aggiornato e le note della riunione.\r\n\r\n"
                          "> Puoi mandarmi il preventivo entro venerdi'?\r\n\r\nA presto,\r\nMario");
        // Fields 1320 and 1327 are read-only in the resource, so code is the only way to fill
        // them.
        setItemText(1320, "Data: 22/12/2026 09:41");
        setItemInt(1327, 124);
        checkItem(1321, true);
    }
};

// Works like the message window, with one list that fills the dialog below the toolbar.
class MockMainWindow : public Dialog {
public:
    ListView list;
    Toolbar toolbar;
    bool onInitDialog() override {
        list.attach(this, 1000);
        list.insertColumn(0, "Casella", 45, true);
        list.insertColumn(1, "N.", 17, true);
        list.insertColumn(2, "Stato", 35, true);
        // Bitmap 9529 has seven files; the image numbers in fill() count within this strip, from 0
        // to 6.
        list.setImageList(9529, 16, ListView::Small);
        toolbar.create(*this, 0, 1535);
        // The standard images are added first here and second in the message window. The order
        // doesn't matter as long as buttons use the returned start indexes and not fixed numbers.
        const int std = toolbar.addStandardBitmap(IDB_STD_LARGE_COLOR);
        const int own = toolbar.addBitmap(9434, 24, 22);
        const struct { int image, command; } buttons[] = {
            {std + STD_FILENEW, 40573}, {std + STD_FILEOPEN, 40509}, {-1, 0}, {own + 2, 1504}, {own + 0, 40577},
            {std + STD_DELETE, 1507}, {-1, 0}, {own + 3, 1518}, {std + STD_PROPERTIES, 40504}, {std + STD_FIND, 1501}};
        for (const auto& b : buttons)
            toolbar.addButton(b.image, b.command, 0, b.command ? TBSTYLE_BUTTON : TBSTYLE_SEP, 0, 0);
        // The list takes all the growth in both directions. It starts 22 units down and 22 + 128 =
        // 150 is the dialog's height, so the strip above it stays free for the toolbar.
        anchor(1000, 100, 100, 0, 0);
        return Dialog::onInitDialog();
    }
    void fill() {
        // The type is spelled out because these rows carry more than texts: the number after the
        // texts is the row's image in the strip set above, so "Archivio 2026" with 6 shows the
        // last of the seven.
        list.appendRows(std::vector<ListRow>{{{"Posta personale", "3 / 1250", "Controllata alle 09:40"}, 1, 0},
                                             {{"it.comp.os.linux", "12 / 3402", ""}, 2, 0},
                                             {{"Posta in uscita", "1", "1 in spedizione..."}, 4, 0},
                                             {{"Inviata", "842", ""}, 5, 0},
                                             {{"Archivio 2026", "5120", ""}, 6, 0}});
        // A selected row lets the picture show the selection's colours too.
        list.selectItem(0);
    }
};

}  // namespace

// Returns false when the resource text doesn't parse, when the dialog can't be created, when the
// number is neither 431 nor 515, or when save fails. The callback runs while the window is still
// open, and the widget it gets is valid only until it returns.
bool showMock(int which, const std::function<bool(QWidget*)>& save) {
    QString error;
    if (!Resources::addFromText(kMockResources, "mocks", &error)) {
        // The parser's message already holds the line within kMockResources, counted from the
        // start of the raw string.
        std::fprintf(stderr, "mocks: %s\n", error.toLocal8Bit().constData());
        return false;
    }
    if (which == 431) {
        MockMessageWindow w;
        // Zero means created; any other value leaves no window to fill or destroy. onInitDialog
        // has run by the time this returns, so fill() finds its controls attached.
        if (w.createFromResource(nullptr, nullptr, 9431) != 0) return false;
        w.show();
        w.fill();
        const bool ok = save(w.widget());
        w.destroy();
        return ok;
    }
    if (which == 515) {
        MockMainWindow w;
        if (w.createFromResource(nullptr, nullptr, 9515) != 0) return false;
        w.show();
        w.fill();
        const bool ok = save(w.widget());
        w.destroy();
        return ok;
    }
    return false;
}
