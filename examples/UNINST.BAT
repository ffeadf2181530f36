@ECHO OFF
REM UNINST.BAT: the undoing of INSTALL.BAT, to start your own from.
REM   UNINST D: My_Tools
REM takes the lines that INSTALL.BAT added with these values out of AUTOEXEC.BAT,
REM CONFIG.SYS and WERKZEUG.INI again (DEL), so that each file is as it was before
REM the installation, byte for byte. First a dry run (-n) shows what would be
REM taken out and stops at a faulty configuration or a missing file before
REM anything is changed; then the run makes the change. A file whose lines are
REM not there any more is named and left as it is. After UNINST, ERRORLEVEL is
REM Talvek's exit code: 0 when everything is done.
IF "%2"=="" GOTO USAGE
TALVEK -n DEL %1 %2
IF ERRORLEVEL 1 GOTO FAILED
TALVEK DEL %1 %2
IF ERRORLEVEL 1 GOTO FAILED
ECHO UNINST: done.
GOTO END
:USAGE
ECHO Usage: UNINST drive title, for example UNINST D: My_Tools
GOTO END
:FAILED
ECHO UNINST: Talvek failed (see above); ERRORLEVEL is its exit code.
:END
