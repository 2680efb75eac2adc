#pragma once
// Real-shaped messages in the charsets mail arrives in, for the windows'
// tests: what the list, the preview and the message window must show (UTF-8).
// Where Python's email package reads the message the same way, the tests ask
// it too (tests/mail/PythonOracle.h).

struct CharsetMessage {
    const char* label;
    const char* text;      // the message file
    const char* subject;   // shown, UTF-8
    const char* sender;    // the Mittente cell
    const char* body;      // the first line of the text, UTF-8
    bool pythonAgrees;     // false: no label or a wrong one, the program guesses better
};

inline const CharsetMessage kCharsetMessages[] = {
    {"UTF-8, quoted-printable, Q words",
     "From: =?UTF-8?Q?Andr=C3=A9_=C5=90?= <a@example.org>\r\nTo: b@example.org\r\n"
     "Subject: =?UTF-8?Q?Caff=C3=A8_e_=E2=82=AC?=\r\n"
     "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
     "Caff=C3=A8 a 1 =E2=82=AC =C5=91 =F0=9F=98=80\r\n",
     "Caff\xC3\xA8 e \xE2\x82\xAC", "Andr\xC3\xA9 \xC5\x90", "Caff\xC3\xA8 a 1 \xE2\x82\xAC \xC5\x91 \xF0\x9F\x98\x80", true},
    {"ISO-8859-1, 8bit",
     "From: =?ISO-8859-1?Q?Nicol=F2?= <n@example.org>\r\nTo: b@example.org\r\nSubject: =?ISO-8859-1?Q?Citt=E0?=\r\n"
     "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n\r\nCitt\xE0 e pi\xF9\r\n",
     "Citt\xC3\xA0", "Nicol\xC3\xB2", "Citt\xC3\xA0 e pi\xC3\xB9", true},
    {"ISO-8859-15 with the euro sign",
     "From: e@example.org\r\nTo: b@example.org\r\nSubject: =?iso-8859-15?B?pHVybw==?=\r\n"
     "Content-Type: text/plain; charset=ISO-8859-15\r\n\r\nPrezzo 10 \xA4\r\n",
     "\xE2\x82\xAC" "uro", "e@example.org", "Prezzo 10 \xE2\x82\xAC", true},
    {"Windows-1252 quotes and euro",
     "From: w@example.org\r\nTo: b@example.org\r\nSubject: =?windows-1252?Q?=93ciao=94?=\r\n"
     "Content-Type: text/plain; charset=windows-1252\r\n\r\n\x93" "ciao\x94 \x80 5\r\n",
     "\xE2\x80\x9C" "ciao\xE2\x80\x9D", "w@example.org", "\xE2\x80\x9C" "ciao\xE2\x80\x9D \xE2\x82\xAC 5", true},
    {"KOI8-R",
     "From: =?koi8-r?B?8NLJ18XU?= <r@example.org>\r\nTo: b@example.org\r\nSubject: =?koi8-r?B?8NLJ18XU?=\r\n"
     "Content-Type: text/plain; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit\r\n\r\n\xF0\xD2\xC9\xD7\xC5\xD4\r\n",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true},
    {"Shift_JIS, base64",
     "From: =?shift_jis?B?k2OShg==?= <j@example.org>\r\nTo: b@example.org\r\nSubject: =?shift_jis?B?k/qWe4zq?=\r\n"
     "Content-Type: text/plain; charset=Shift_JIS\r\nContent-Transfer-Encoding: base64\r\n\r\nk/qWe4zqDQo=\r\n",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE7\x94\xB0\xE4\xB8\xAD", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true},
    {"encoded words split across two words and two lines, a character cut between them",
     "From: s@example.org\r\nTo: b@example.org\r\nSubject: =?UTF-8?Q?Caff=C3?=\r\n =?UTF-8?Q?=A8_al_bar?= oggi\r\n"
     "Content-Type: text/plain; charset=utf-8\r\n\r\nal bar\r\n",
     "Caff\xC3\xA8 al bar oggi", "s@example.org", "al bar", true},
    {"UTF-8 without a label, raw 8-bit subject",
     "From: u@example.org\r\nTo: b@example.org\r\nSubject: Caff\xC3\xA8 \xE2\x82\xAC\r\n\r\nCaff\xC3\xA8 \xC5\x91\r\n",
     "Caff\xC3\xA8 \xE2\x82\xAC", "u@example.org", "Caff\xC3\xA8 \xC5\x91", false},
    {"labelled UTF-8, written in Windows-1252",
     "From: x@example.org\r\nTo: b@example.org\r\nSubject: =?utf-8?Q?Caff=E8?=\r\n"
     "Content-Type: text/plain; charset=utf-8\r\n\r\nCaff\xE8 ok\r\n",
     "Caff\xC3\xA8", "x@example.org", "Caff\xC3\xA8 ok", false},
};
