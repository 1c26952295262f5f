@ECHO OFF
REM The demo's batch file, read by the PC's own command interpreter.
ECHO This is TOUR.BAT, a DOS batch file on the PC's own command interpreter.
VER
ECHO.
ECHO The DOS programs beside it:
FOR %%F IN (*.COM) DO ECHO   %%F
ECHO.
ECHO A line into a file and back:
ECHO Hello from a batch file > TOUR.TXT
TYPE TOUR.TXT
DEL TOUR.TXT
