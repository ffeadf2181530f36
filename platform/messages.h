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
    "           -u  nur hinzuf\x81gen, was noch nicht in der Datei steht\r\n"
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

// A configuration error: this, the line number and kConfigErrorEnd; then the line itself.
inline constexpr char kConfigError[] = "Fehler beim Lesen des Config-Files in Zeile ";
inline constexpr char kConfigErrorEnd[] = ".";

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
inline constexpr char kUntrusted[] =
    "Nicht vertrauensw\x81rdig, erst ansehen, dann l\x94schen: ";
// Another run holds the lock of the file: once when the run begins to wait for it, and when the
// other run still holds it after the longest wait.
inline constexpr char kWaitingForLock[] = "Warte auf Freigabe von ";
inline constexpr char kStillLocked[] = "Fehler beim sperren von ";
// With -u, after kEditing: the target holds the new text already and stays as it is.
inline constexpr char kAlreadyThere[] = "Text schon vorhanden in ";

// The dry run (-n). A copy-back that an earlier run did not finish, named and left as it is.
inline constexpr char kPendingCopy[] = "Ausstehend: unterbrochenes kopieren von Talvek.TMP auf ";
// Before the diff, when the rewrite would change more than its lines: kNote, then kNoteLineEnds,
// kNoteAnd and kNoteEndOfText as far as they hold.
inline constexpr char kNote[] = "Hinweis: ";
inline constexpr char kNoteLineEnds[] = "Zeilenenden werden CR LF";
inline constexpr char kNoteAnd[] = ", ";
inline constexpr char kNoteEndOfText[] = "der Text ab dem Zeichen 1Ah entf\x84llt";
// A unified diff: kDiffOld and kDiffNew each followed by the target's name; the hunk's line
// kDiffHunk, the old range, kDiffHunkNew, the new range, kDiffHunkEnd (a range is its first line
// and, when its count is not 1, kDiffCount and the count); then each line after kDiffContext or
// kDiffAdded.
inline constexpr char kDiffOld[] = "--- ";
inline constexpr char kDiffNew[] = "+++ ";
inline constexpr char kDiffHunk[] = "@@ -";
inline constexpr char kDiffHunkNew[] = " +";
inline constexpr char kDiffHunkEnd[] = " @@";
inline constexpr char kDiffCount[] = ",";
inline constexpr char kDiffContext[] = " ";
inline constexpr char kDiffAdded[] = "+";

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
