/*
 * Offers the sample configuration when there is none yet, then loads whatever is at the
 * configuration's path, so declining or a failed copy still ends in a normal load.
 */
#include "app/FirstRun.h"

#include <sys/stat.h>
#include "base/MessageBox.h"
#include "config/Configuration.h"
#include "config/FileCopy.h"

namespace {
bool exists(const String& path) {
    // stat follows links, so a dangling link counts as absent, as does a path that cannot be
    // reached.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}
}  // namespace

bool loadConfigurationAtStart(Configuration& config, const String& dataDirectory, const String& programDirectory) {
    const String path = dataDirectory + "Kesto.cfg";
    const String sample = programDirectory + "Kesto.cfg.def";
    if (!exists(path) && exists(sample)) {
        // The space after each \xe8 or \xf9 ends the escape; a hex digit directly behind it would
        // be read as part of it.
        const int answer = showMessageBox(
            0,
            "Benvenuto in Kesto!\n\nPer agevolare il primo utilizzo del programma \xe8 possibile partire con una "
            "configurazione\ndi esempio contenente le cartelle pi\xf9 usate, un provider ed una casella di posta da "
            "personalizzare.\n\nUtilizzare la configurazione di esempio?",
            "Kesto", MB_ICONQUESTION | MB_YESNO);
        // The configuration holds passwords: owner-only like every save.
        if (answer == IDYES && !copyFileAtomically(sample, path, 0600))
            showMessageBox(0, "Errore durante la copia del file.", "Errore", MB_ICONERROR);
        // Shown after either answer, and after a failed copy too.
        showMessageBox(0,
                       "Kesto \xe8 pronto per essere utilizzato. Un'icona \xe8 stata aggiunta a destra nella barra "
                       "delle applicazioni. Fai click per mostrare la finestra.",
                       "Kesto", MB_ICONINFORMATION);
    }
    return config.loadConfiguration(path);
}
