// Every text the programs write, and the version: the one place to change a language or a release.
// Texts are CP437 bytes (the umlaut of "oeffnen" is 0x94). This header depends on nothing and
// stands in the lowest folder, so that every module, the system layers and the tests take their
// texts from it without an include that runs upward.
// The version comes from the build (the project's version); TALVEK_VERSION must be defined.
#pragma once

#ifndef TALVEK_VERSION
#error "TALVEK_VERSION is set by the build from the project's version"
#endif

namespace message {

// The banner: two empty lines, the title with the version, an empty line.
inline constexpr char kTitle[] = "Talvek - Kelvarin v";
inline constexpr char kVersion[] = TALVEK_VERSION;

// The usage screen.
inline constexpr char kUsageCall[] = "Aufruf: Talvek [<Flags>] ADD";
inline constexpr char kUsageFlags[] = " <Flags> = -c<Talvek.cfg> andere Config benutzen";
inline constexpr char kUsageVariables[] =
    "Die folgenden Parameter sind als Variablen in der Config definiert:";
inline constexpr char kUsageNameOpen[] = " <";
inline constexpr char kUsageNameClose[] = ">";
inline constexpr char kUsageDescribedAs[] = "> = ";

// The help screen: the usage screen's first two lines, then these lines (CR LF between them, a
// line end after the last), then the usage screen's list of the variables.
inline constexpr char kHelp[] =
    "           -n  Probelauf: zeigen, was sich \x84ndern w\x81rde, nichts \x84ndern\r\n"
    "           -s  Fehler, wenn keine Zeile zum Muster passt (statt ans Ende)\r\n"
    "           -u  nur hinzuf\x81gen, was noch nicht in der Datei steht\r\n"
    "           -b  jede Datei vor der ersten \x8Enderung als NAME.BAK sichern\r\n"
    " DEL statt ADD: die Zeilen, die ADD hinzuf\x81gt, wieder entfernen\r\n"
    " Flags stehen vor ADD. Talvek -? (/?, -h, --help): diese Hilfe,\r\n"
    " Talvek --version: nur die Version\r\n"
    "\r\n"
    "Escapes in Muster und Vorlage:\r\n"
    " \\N Zeilenumbruch, \\T Tabulator (im Muster: Leerraum), \\E Zeichen 1Ah\r\n"
    " (als Muster: nach der letzten Zeile), \\\\ ein \\, \\[ ein [ ohne Verweis\r\n"
    "\r\n"
    "Handbuch: man talvek (docs/talvek.1) und README.md";

// The command line.
inline constexpr char kBadParameter[] = "Fehlerhafter Parameter: ";
inline constexpr char kTooManyParameters[] = "Fehler: zuviele Parameter";

// A value prompt: the variable's description, then this.
inline constexpr char kPromptEnd[] = ":";

// A configuration error: this, the line number and kConfigErrorEnd; then the line itself; then a
// line that names the fault.
inline constexpr char kConfigError[] = "Fehler beim Lesen des Config-Files in Zeile ";
inline constexpr char kConfigErrorEnd[] = ".";
// A fault of an escape: the escape as written, kInColumn, its column, one of the two texts after
// it, and kHowBackslashesGo.
inline constexpr char kInColumn[] = " in Spalte ";
inline constexpr char kNotAnEscape[] = " ist kein Escape";
inline constexpr char kEndsTheFile[] = " beendet die Datei";
inline constexpr char kHowBackslashesGo[] = "; \\\\ f\x81r \\, Pfade in eine CONST";
// A fault of a template: each followed by the reference, from its "[" on, a line break of the
// template written as kLineBreakEscape.
inline constexpr char kUnknownReference[] = "Keine CONST und keine VAR f\x81r den Verweis ";
inline constexpr char kNoClosingBracket[] =
    "Verweis ohne schlie\xE1"
    "ende ]: ";
inline constexpr char kLineBreakEscape[] = "\\N";
// A line that holds a LF: the configuration file has LF line ends.
inline constexpr char kConfigLfLineEnds[] =
    "Das Config-File hat LF-Zeilenenden; in CR LF umwandeln, z.B. mit unix2dos";

// The edit pass; each is followed by the target's name. kNotCopied names the temporary file
// (kTemporaryFile, edit/edit_pass.h).
inline constexpr char kEditing[] = "Bearbeite ";
inline constexpr char kNotOpened[] =
    "Fehler bei \x94"
    "ffnen von ";
inline constexpr char kNotCopied[] = "Fehler beim kopieren von Talvek.TMP auf ";
// After kNotCopied, when the temporary file holds the whole new text of the target.
inline constexpr char kNewTextKept[] =
    "Talvek.TMP enth\x84lt den neuen Text: erneut starten oder Talvek.TMP kopieren auf ";
// A run that finds the record of a copy-back that an earlier run did not finish, before it
// finishes it.
inline constexpr char kFinishingCopy[] = "Beende unterbrochenes kopieren von Talvek.TMP auf ";
// Followed by the record (Talvek.$$$) or the temporary file, when it is not a file of one link
// that the running user alone can change, or the record names the temporary file or itself.
inline constexpr char kUntrusted[] = "Nicht vertrauensw\x81rdig, erst ansehen, dann l\x94schen: ";
// Another run holds the lock of the file: once when the run begins to wait for it, and when the
// other run still holds it after the longest wait.
inline constexpr char kWaitingForLock[] = "Warte auf Freigabe von ";
inline constexpr char kStillLocked[] = "Fehler beim sperren von ";
// With -u, after kEditing: the target holds the new text already and stays as it is.
inline constexpr char kAlreadyThere[] = "Text schon vorhanden in ";
// A target whose lines end with LF alone, refused: kLfLineEnds, the name, kLfLineEndsConvert, the
// name.
inline constexpr char kLfLineEnds[] = "Fehler: Zeilenenden LF ohne CR in ";
inline constexpr char kLfLineEndsConvert[] = ", erst umwandeln: unix2dos ";
// With -s, a pattern that matches no line of the target: kUnmatched, the name, kUnmatchedPattern,
// the pattern as a FILE line writes it.
inline constexpr char kUnmatched[] = "Fehler: keine Zeile von ";
inline constexpr char kUnmatchedPattern[] = " passt zum Muster ";
// With DEL, after kEditing: the target does not hold the new text and stays as it is.
inline constexpr char kNotThere[] = "Text nicht vorhanden in ";

// Backups (-b), each followed by the backup's name: one that the run refuses before it changes
// anything, and one that cannot be written, before its target is changed.
inline constexpr char kBackupRefused[] = "Sicherung nicht m\x94glich auf ";
inline constexpr char kBackupNotWritten[] = "Fehler beim schreiben von ";

// The dry run (-n). A copy-back that an earlier run did not finish, named and left as it is.
inline constexpr char kPendingCopy[] = "Ausstehend: unterbrochenes kopieren von Talvek.TMP auf ";
// Before the diff, when the rewrite would change more than its lines: kNote, then kNoteLineEnds,
// kNoteAnd and kNoteEndOfText as far as they hold.
inline constexpr char kNote[] = "Hinweis: ";
inline constexpr char kNoteLineEnds[] = "Zeilenenden werden CR LF";
inline constexpr char kNoteAnd[] = ", ";
inline constexpr char kNoteEndOfText[] = "der Text ab dem Zeichen 1Ah entf\x84llt";
// Before the diff, a line of its own: kNote, kNoteUnmatched and the pattern as a FILE line writes
// it, when no line matches the pattern.
inline constexpr char kNoteUnmatched[] =
    "die neue Zeile kommt ans Ende, keine Zeile passt zum Muster ";
// A unified diff: kDiffOld and kDiffNew each followed by the target's name; the hunk's line
// kDiffHunk, the old range, kDiffHunkNew, the new range, kDiffHunkEnd (a range is its first line
// and, when its count is not 1, kDiffCount and the count); then each line after kDiffContext,
// kDiffAdded or (DEL) kDiffRemoved.
inline constexpr char kDiffOld[] = "--- ";
inline constexpr char kDiffNew[] = "+++ ";
inline constexpr char kDiffHunk[] = "@@ -";
inline constexpr char kDiffHunkNew[] = " +";
inline constexpr char kDiffHunkEnd[] = " @@";
inline constexpr char kDiffCount[] = ",";
inline constexpr char kDiffContext[] = " ";
inline constexpr char kDiffAdded[] = "+";
inline constexpr char kDiffRemoved[] = "-";

// The run-time error report: kRunTimeError, the number, kRunTimeErrorAt, the location (in the DOS
// build its segment, kLocationSeparator and its offset), then (a processor exception, OS/2 build)
// kException, its code and kExceptionEnd; then kReportEnd and a line end.
inline constexpr char kRunTimeError[] = "Runtime error ";
inline constexpr char kRunTimeErrorAt[] = " at ";
inline constexpr char kLocationSeparator[] = ":";
inline constexpr char kException[] = " (Exception ";
inline constexpr char kExceptionEnd[] = ")";
inline constexpr char kReportEnd[] = ".";

// The DOS program's start, when it cannot run: each is followed by a line end.
inline constexpr char kNeedsDos[] = "Talvek braucht DOS 3.3 oder neuer.";
inline constexpr char kNeeds386[] = "Talvek braucht einen 386 oder neueren Prozessor.";
inline constexpr char kNoMemory[] = "Zu wenig Speicher f\x81r Talvek.";

}  // namespace message
