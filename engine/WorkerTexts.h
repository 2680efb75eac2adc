#pragma once
// The session worker's texts: its log lines (shown in the mailbox window's
// log, in Italian, byte for byte), the error boxes it shows, and the pieces
// it builds lines from. Every text the worker shows is here, once.

namespace WorkerText {
// Log lines.
inline constexpr const char* Connecting = "Connessione...";
inline constexpr const char* Authenticating = "Autenticazione...";
inline constexpr const char* Connected = "Connesso.";
inline constexpr const char* Disconnecting = "Disconnessione...";
inline constexpr const char* Disconnected = "Disconnesso.";
inline constexpr const char* CheckingCount = "Controlla giacenza... ";
inline constexpr const char* MessagesPrefix = "Messaggi: ";
inline constexpr const char* NewPrefix = "Nuovi: ";
inline constexpr const char* FetchingHeaders = "Recupero intestazioni...";
inline constexpr const char* HeaderPrefix = "Intestazione msg ";
inline constexpr const char* CheckDone = "Fine controllo.";
inline constexpr const char* Ping = "Ping";
inline constexpr const char* WaitingForReader = "In attesa che il messaggio sia letto...";
// The message window's reader gave the connection back in the middle of a
// message whose rest cannot be read: the session ends there.
inline constexpr const char* ReaderLeftConnectionBroken = "*** Il resto del messaggio non si puo' leggere";
// A command that needs the connection, after the session ended that way.
inline constexpr const char* NotConnectedSkipped = "*** Non connesso: comando non eseguito";
inline constexpr const char* Ok = "OK";
inline constexpr const char* Interrupted = "*** Operazione interrotta";
inline constexpr const char* UnknownCommandPrefix = "*** comando sconosciuto: ";
inline constexpr const char* PreviewPrefix = "Anteprima msg ";
inline constexpr const char* DetailPrefix = "Dettaglio msg ";
inline constexpr const char* RetrievePrefix = "Recupero msg ";
inline constexpr const char* CopyPreviewPrefix = "Copia anteprima ";
inline constexpr const char* CopyPrefix = "Copia msg ";
inline constexpr const char* DeletePrefix = "Eliminazione msg ";
inline constexpr const char* SendPrefix = "Invio msg ";
inline constexpr const char* NoNewsProvider = "*** no provider news";
inline constexpr const char* NoMailProvider = "*** no provider posta";
inline constexpr const char* UnreadableSkippedPrefix = "File illeggibile, non elencato: ";

// Error boxes.
inline constexpr const char* WorkerNotRunning = "Controllore Posta non attivo.";
inline constexpr const char* CommandNotPosted = "Invio comando al Controllore Posta fallito.";
inline constexpr const char* StopQuestion =
    "Sto cercando di interrompere il collegamento con il server.\n\n"
    "Vuoi terminare senza ulteriori attese?";
inline constexpr const char* BoxTitle = "Ostravelia Kesto";

// The preview and detail texts.
inline constexpr const char* PreviewSubject = "Oggetto:\t";
inline constexpr const char* PreviewTo = "A:\t";
inline constexpr const char* PreviewMoreRecipients = "... (altri)";
inline constexpr const char* PreviewNewsgroups = "Newsgroup:\t";
inline constexpr const char* PreviewHasAttachments = "-- Il messaggio contiene degli allegati --\r\n\r\n";
inline constexpr const char* PreviewIsHtml =
    "-- Il messaggio e' in formato HTML, disponibile come allegato  ---\r\n\r\n";
inline constexpr const char* DetailTitle = "-- Dettaglio del messaggio  ---\r\n\r\n";

// The subject line of a copy made from a preview.
inline constexpr const char* TruncatedSubjectPrefix = "Subject: ** TRONCATO ** ";
}  // namespace WorkerText
