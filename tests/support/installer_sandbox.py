"""Former name of installer_host, kept for tests written against it."""
from installer_host import *  # noqa: F401,F403
from installer_host import failures  # noqa: F401
