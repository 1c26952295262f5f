@echo off
:a
set X=%1
if "%X%"=="A" goto b
goto a
:b
for %%f in (*.txt) do type %%f | sort > o.txt
copy a.txt+o.txt c.txt
dir /s /w > d.txt
ren *.txt *.bak
del *.*
call x.bat
