@echo off
rem Runs every test of kelb.exe's test kit, from the folder this file is in,
rem and writes results.txt there. Ends with the number of tests passed and
rem failed, and exit code 0 only when none failed.
setlocal
cd /d "%~dp0"
"%~dp0kelb_kit_runner.exe" %*
exit /b %ERRORLEVEL%
