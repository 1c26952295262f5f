echo %0 %1 %2
shift
md sub\deep
cd sub
copy ..\a.txt
cd ..
rd sub
type nope > nul
pause
date
c:\command /c ver
