/*
 * Turns the argument list into a CommandLine without touching the disk or reading the environment
 * itself; the caller passes in the variables' values. Arguments are read from left to right, and
 * the first error ends the parse, so the caller has to look at error before using the other
 * fields.
 */
#include "app/CommandLine.h"

std::string userDataDirectory(const char* xdgDataHome, const char* home) {
    // The desktop's rule: a relative XDG_DATA_HOME is ignored.
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/kesto";
    // With HOME at /home/u this gives /home/u/.local/share/kesto; a null or empty HOME gives
    // /.local/share/kesto.
    return std::string(home && home[0] ? home : "") + "/.local/share/kesto";
}

CommandLine parseCommandLine(const std::vector<std::string>& args, const char* environmentDataDir,
                             const char* xdgDataHome, const char* home) {
    CommandLine c;
    bool chosen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            c.help = true;
        } else if (a == "--data-dir") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                c.error = "--data-dir vuole una cartella";
                return c;
            }
            // The increment consumes the value, so the loop does not read it again as an option or
            // a file. When directory options are repeated, the last one wins.
            c.dataDirectory = args[++i];
            chosen = true;
        } else if (a.rfind("--data-dir=", 0) == 0) {
            // The prefix "--data-dir=" is 11 characters long, so "--data-dir=/x" leaves "/x".
            c.dataDirectory = a.substr(11);
            if (c.dataDirectory.empty()) {
                c.error = "--data-dir vuole una cartella";
                return c;
            }
            chosen = true;
        } else if (a == "--user-data") {
            c.dataDirectory = userDataDirectory(xdgDataHome, home);
            chosen = true;
        } else if (a == "--") {
            // Everything after "--" is taken as it stands, which lets a file name begin with a
            // dash.
            c.rest.insert(c.rest.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not come here; it goes to rest.
            c.error = "opzione sconosciuta: " + a;
            return c;
        } else {
            c.rest.push_back(a);
        }
    }
    if (!chosen && environmentDataDir && environmentDataDir[0]) c.dataDirectory = environmentDataDir;
    return c;
}

std::string helpText() {
    return "Uso: kesto [--data-dir CARTELLA | --user-data]\n"
           "\n"
           "Kesto controlla caselle POP3, newsgroup e cartelle locali e resta\n"
           "nell'area di notifica.\n"
           "\n"
           "Dati (Kesto.cfg, Kesto.dir, Kesto.Folders/): nella cartella corrente,\n"
           "oppure in quella indicata.\n"
           "  --data-dir CARTELLA  usa CARTELLA (creata se manca, solo per l'utente)\n"
           "  --user-data          usa $XDG_DATA_HOME/kesto (di solito ~/.local/share/kesto)\n"
           "  KESTO_DATA_DIR       come --data-dir, quando non si passa nessuna opzione\n"
           "  --help               mostra questo testo\n";
}
