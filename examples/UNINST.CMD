@echo off
rem UNINST.CMD: the undoing of INSTALL.CMD, to start your own from.
rem   UNINST D: My_Tools
rem takes the lines that INSTALL.CMD added with these values out of AUTOEXEC.BAT,
rem CONFIG.SYS and WERKZEUG.INI again (DEL), so that each file is as it was before
rem the installation, byte for byte. First a dry run (-n) shows what would be
rem taken out and stops at a faulty configuration or a missing file before
rem anything is changed; then the run makes the change. A file whose lines are
rem not there any more is named and left as it is.
rem talvek.exe is taken from the folder above this one, where the zip has it,
rem or else from the PATH. UNINST ends with Talvek's exit code: 0 when
rem everything is done.
setlocal
set talvek=talvek.exe
if exist "%~dp0..\talvek.exe" set talvek="%~dp0..\talvek.exe"
if "%~2"=="" goto usage
%talvek% -n DEL %1 %2
if errorlevel 1 goto failed
%talvek% DEL %1 %2
if errorlevel 1 goto failed
echo UNINST: done.
exit /b 0
:usage
echo Usage: UNINST drive title, for example UNINST D: My_Tools
exit /b 255
:failed
set code=%errorlevel%
echo UNINST: Talvek failed (see above) with exit code %code%.
exit /b %code%
