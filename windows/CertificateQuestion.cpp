/*
 * Builds the Italian question about an unrecognised certificate and, on Yes, records its
 * fingerprint for that host and port, with an error box when that fails.
 */
#include "windows/CertificateQuestion.h"

#include "base/MessageBox.h"
#include "engine/AcceptedCertificates.h"

String certificateQuestionText(const CertificateIssue& issue) {
    return String("Il server ") + issue.host.view() + ":" + String::fromInt(issue.port).view() +
           " presenta un certificato non riconosciuto: " + issue.problem.view() +
           ".\n\nImpronta SHA-256:\n" + issue.fingerprint.view() +
           "\n\nAccettare questo certificato per questo server anche in futuro?";
}

bool askToAcceptCertificate(AcceptedCertificates& list, WindowHandle owner, const CertificateIssue& issue) {
    // Host and fingerprint are both part of the stored acceptance, so without either nothing is
    // asked.
    if (issue.host.isEmpty() || issue.fingerprint.isEmpty()) return false;
    if (showMessageBox(owner, certificateQuestionText(issue), "Conferma", MB_ICONWARNING | MB_YESNO) != IDYES)
        return false;
    if (!list.accept(issue.host, issue.port, issue.fingerprint)) {
        showMessageBox(owner, "Impossibile salvare il certificato accettato.", "Errore", MB_ICONERROR);
        // The list is asked again, so the result follows what it holds now.
        return list.isAccepted(issue.host, issue.port, issue.fingerprint);
    }
    return true;
}
