#!/usr/bin/python3
"""Starts Orca as /usr/bin/orca does, with everything it says to speech
written to a debug file, but without refusing to run beside another Orca
of the same user: a developer's own screen reader, or another test's, each
on a bus of its own.

Usage: run_orca.py <debug file> <preferences folder>
"""

import sys

from orca import debug

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", encoding="utf-8")

from orca import orca  # noqa: E402  (after the debug file is set)

manager = orca.getSettingsManager()
manager.activate(sys.argv[2], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
