# The environment of wine for the tests: one prefix in the build folder,
# quiet, without the .NET and HTML engines it would offer to install, and a
# UTF-8 locale (otherwise box characters become '?').
# Sourced with wine_build set to the build folder.
WINEPREFIX=$wine_build/wine-prefix
WINEDEBUG=-all
WINEDLLOVERRIDES='mscoree,mshtml='
LANG=C.UTF-8
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LANG
