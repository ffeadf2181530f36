@ECHO OFF
REM INSTALL.BAT: an installation with Talvek, to start your own from.
REM   INSTALL D: My_Tools
REM adds the lines of TALVEK.CFG to AUTOEXEC.BAT, CONFIG.SYS and WERKZEUG.INI
REM in the current directory (try it in a copy of this folder). First a dry run
REM (-n) shows what would change and stops at a faulty configuration or a
REM missing file before anything is changed; then the run makes the change.
REM -u adds only what is not there yet, so a second INSTALL changes nothing.
REM -s stops at a pattern that matches no line, where the new line would go
REM to the end of the file instead of its place.
REM TALVEK.COM must be in the current directory or on the PATH. After INSTALL,
REM ERRORLEVEL is Talvek's exit code: 0 when everything is done.
REM Talvek writes its temporary file TALVEK.TMP into the current directory.
REM From a floppy or a read-only drive, change to a writable drive first and
REM name the configuration with -c:
REM   C:
REM   CD \
REM   A:\BIN\TALVEK -u -cA:\EXAMPLE\TALVEK.CFG ADD D: My_Tools
IF "%2"=="" GOTO USAGE
TALVEK -n -s -u ADD %1 %2
IF ERRORLEVEL 1 GOTO FAILED
TALVEK -s -u ADD %1 %2
IF ERRORLEVEL 1 GOTO FAILED
ECHO INSTALL: done.
GOTO END
:USAGE
ECHO Usage: INSTALL drive title, for example INSTALL D: My_Tools
GOTO END
:FAILED
ECHO INSTALL: Talvek failed (see above); ERRORLEVEL is its exit code.
:END
