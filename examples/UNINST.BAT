@ECHO OFF
REM UNINST.BAT: die Deinstallation des Beispiels. Nimmt die Zeilen, die INSTALL.BAT mit
REM Talvek.CFG in AUTOEXEC.BAT, CONFIG.SYS und WERKZEUG.INI eingetragen hat, mit denselben
REM Werten wieder heraus; die Sicherungen NAME.BAK der Installation bleiben, wie sie sind.
REM   UNINST D: My_Tools
IF "%2"=="" GOTO USAGE
TALVEK DEL %1 %2
IF ERRORLEVEL 1 GOTO FAILED
ECHO Deinstallation beendet.
GOTO END
:USAGE
ECHO Aufruf: UNINST Laufwerk Titel   (z.B. UNINST D: My_Tools)
GOTO END
:FAILED
ECHO Deinstallation fehlgeschlagen.
:END
