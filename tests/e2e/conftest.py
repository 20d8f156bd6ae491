import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

from harness import Dashboard, WineSession  # noqa: E402

# The exit status that ctest reads as "skipped" (SKIP_RETURN_CODE of every end-to-end file): a
# file whose tests all passed but some could not run here (no network of its own could be made)
# did not show what it is for, and must not be counted as passed.
SKIPPED_EXIT = 77
_skipped = []


def pytest_runtest_logreport(report):
    if report.skipped:
        _skipped.append(report.nodeid)


def pytest_sessionfinish(session, exitstatus):
    if exitstatus == 0 and _skipped:
        session.exitstatus = SKIPPED_EXIT


@pytest.fixture(scope="module")
def wine(request):
    """A display and Wine prefix of this test file's own."""
    name = os.path.splitext(os.path.basename(request.module.__file__))[0]
    session = WineSession(name, dpi=getattr(request.module, "WINE_DPI", None))
    yield session
    session.close()


@pytest.fixture
def session(wine):
    """The module's session with a clean settings folder; ends every process the test started."""
    wine.clean_settings()
    yield wine
    for proc in wine.processes:
        if proc.poll() is None:
            proc.kill()
            try:
                proc.wait(timeout=10)
            except Exception:
                pass
    wine.processes.clear()


@pytest.fixture
def dashboard():
    """A loopback dashboard that records every request and answers 200."""
    board = Dashboard()
    yield board
    board.close()
