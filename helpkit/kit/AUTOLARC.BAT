@ECHO OFF
REM Compiles the help database that RIREV shows by default.
HLPCOMP /Q BWRK
