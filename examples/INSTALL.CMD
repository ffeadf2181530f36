@echo off
rem INSTALL.CMD: an installation with Talvek, to start your own from.
rem   INSTALL D: My_Tools
rem adds the lines of Talvek.CFG to AUTOEXEC.BAT, CONFIG.SYS and WERKZEUG.INI
rem in the current directory (try it in a copy of this folder). First a dry run
rem (-n) shows what would change and stops at a faulty configuration or a
rem missing file before anything is changed; then the run makes the change.
rem -u adds only what is not there yet, so a second INSTALL changes nothing.
rem -s stops at a pattern that matches no line, where the new line would go
rem to the end of the file instead of its place.
rem talvek.exe is taken from the folder above this one, where the zip has it,
rem or else from the PATH.
rem INSTALL ends with Talvek's exit code: 0 when everything is done.
rem Talvek writes its temporary file Talvek.TMP into the current directory: on
rem a read-only drive change to a writable one first and name the configuration
rem with -c, as in  talvek -u -cE:\examples\Talvek.CFG ADD D: My_Tools
setlocal
set talvek=talvek.exe
if exist "%~dp0..\talvek.exe" set talvek="%~dp0..\talvek.exe"
if "%~2"=="" goto usage
%talvek% -n -s -u ADD %1 %2
if errorlevel 1 goto failed
%talvek% -s -u ADD %1 %2
if errorlevel 1 goto failed
echo INSTALL: done.
exit /b 0
:usage
echo Usage: INSTALL drive title, for example INSTALL D: My_Tools
exit /b 255
:failed
set code=%errorlevel%
echo INSTALL: Talvek failed (see above) with exit code %code%.
exit /b %code%
