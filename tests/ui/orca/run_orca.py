#!/usr/bin/python3
# Starts Debian's Orca as /usr/bin/orca does, with its debug log and the preferences folder
# given, but without its check for another Orca of the same user: that check looks at every
# session of the user, and tests in other D-Bus sessions (another build running its tests)
# would stop this one from starting.
#
# Usage: run_orca.py PREFS_DIR DEBUG_FILE
import sys

from orca import debug

prefs, debug_file = sys.argv[1], sys.argv[2]
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(debug_file, "w", buffering=1)  # read while Orca runs

from orca import orca  # noqa: E402  after the debug settings, as the launcher does

manager = orca.getSettingsManager()
manager.activate(prefs, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
